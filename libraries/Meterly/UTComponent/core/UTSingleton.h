#pragma once
// Process-wide singletons through which the library's parts find each other.

#include <atomic>
#include <mutex>
#include <type_traits>

namespace meterly {

/// True once the library has begun to unload: from then on no singleton is
/// built again, and GetInstance() of a destroyed one answers null.
bool IsLibraryUnloading();
void SetLibraryUnloading();

/// One instance of T per process, built on first use.
///
/// Each class has its own creation lock, so a constructor may ask for other
/// singletons, and threads it starts may too, without deadlock. While
/// DestroyInstance() runs, GetInstance() answers the instance being destroyed
/// (so that threads its destructor joins can still reach it) and builds no
/// second one; afterwards the holder is empty and the next GetInstance()
/// builds a new instance, unless the library is unloading (then null).
template <class T>
class CUTSingleton {
 public:
  /// The instance, built when there is none; null only while the library
  /// unloads. A constructor's exception passes to the caller and leaves the
  /// holder empty.
  static T* GetInstance() {
    T* instance = holder().load(std::memory_order_acquire);
    if (instance) return instance;
    std::lock_guard<std::recursive_mutex> guard(lock());
    instance = holder().load(std::memory_order_acquire);
    if (instance || state() != State::Idle || IsLibraryUnloading()) return instance;
    state() = State::Constructing;
    try {
      instance = new T();
    } catch (...) {
      state() = State::Idle;
      throw;
    }
    state() = State::Idle;
    holder().store(instance, std::memory_order_release);
    return instance;
  }

  /// The instance when there is one; never builds.
  static T* PeekInstance() { return holder().load(std::memory_order_acquire); }

  /// Destroys the instance as DestroyInstance() does, then runs `then` (the
  /// destruction of what an instance and its threads read) before a new
  /// instance can be built: an instance under construction on another thread
  /// is waited for and destroyed first, and a thread that asks for a new one
  /// meanwhile waits, so no instance is built from what `then` destroys.
  template <class F>
  static void DestroyInstanceThen(F&& then) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    DestroyInstance();
    then();
  }

  /// Destroys the instance when there is one; the holder is empty afterwards.
  static void DestroyInstance() {
    T* instance = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(lock());
      instance = holder().load(std::memory_order_acquire);
      if (!instance || state() != State::Idle) return;
      state() = State::Destroying;
    }
    delete instance;
    std::lock_guard<std::recursive_mutex> guard(lock());
    holder().store(nullptr, std::memory_order_release);
    state() = State::Idle;
  }

 private:
  enum class State { Idle, Constructing, Destroying };

  // Trivially destructible, like the lock: usable by the unload, which runs
  // among the static destructors.
  static std::atomic<T*>& holder() {
    static std::atomic<T*> instance{nullptr};
    return instance;
  }
  // Recursive: a constructor that (indirectly) asks for its own class gets
  // null from the inner call instead of hanging.
  static std::recursive_mutex& lock() {
    static std::recursive_mutex mutex;
    return mutex;
  }
  static State& state() {  // guarded by lock()
    static State value = State::Idle;
    return value;
  }
};

}  // namespace meterly

static_assert(std::is_trivially_destructible_v<std::recursive_mutex> &&
                  std::is_trivially_destructible_v<std::mutex>,
              "the singleton locks must stay usable while static objects are destroyed");

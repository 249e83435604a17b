#pragma once
// Reference counting and logging shared by the dialog host's libraries.

#include <kvobase/kvobase_export.h>

#include <QString>

#include <atomic>
#include <utility>

/// Base of every reference-counted object of the pipe and dictionary libraries.
/// An object starts with one reference, held by its creator; `release` drops
/// one and deletes the object with the last. Thread-safe counting.
class KVOBASE_EXPORT KVOBase {
 public:
  KVOBase() = default;
  KVOBase(const KVOBase&) = delete;
  KVOBase& operator=(const KVOBase&) = delete;

  /// Adds a reference; returns the new count.
  int retain() const;
  /// Drops a reference and deletes the object when it was the last; returns the new count.
  int release() const;
  int referenceCount() const { return refs_.load(); }

  /// One line to the library's log (the Qt message stream, category "vesk.kvo";
  /// debug lines show when QT_LOGGING_RULES enables them).
  static void logDebug(const QString& line);
  static void logError(const QString& line);

 protected:
  virtual ~KVOBase();

 private:
  mutable std::atomic<int> refs_{1};
};

/// Owner of one reference to a KVOBase object.
template <typename T>
class KVORef {
 public:
  KVORef() = default;
  /// Takes over a reference the caller already holds (e.g. of a new object).
  static KVORef adopt(T* object) {
    KVORef r;
    r.object_ = object;
    return r;
  }
  /// Adds a reference of its own.
  static KVORef share(T* object) {
    if (object) object->retain();
    return adopt(object);
  }
  KVORef(const KVORef& other) : object_(other.object_) {
    if (object_) object_->retain();
  }
  KVORef(KVORef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  KVORef& operator=(KVORef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~KVORef() {
    if (object_) object_->release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  /// Gives the reference to the caller.
  T* take() { return std::exchange(object_, nullptr); }

 private:
  T* object_ = nullptr;
};

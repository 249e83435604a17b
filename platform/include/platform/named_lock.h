#pragma once
// Named locks that exclude other processes, and other lock objects of this one.
//
// A lock is an flock() on a lock file. The system releases it when its holder
// ends in any way, so a holder killed with SIGKILL never leaves it stuck.
// Each NamedLock opens its own lock file, so two NamedLock objects of the same
// name exclude each other also within one process and across threads. One
// NamedLock object is used by one thread at a time.
//
// A child made with fork() shares a held lock until it ends or closes the
// descriptor; a program it runs (exec) does not inherit it. Lock files are
// never removed: removing one would let a waiter lock a file nobody else opens.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::platform {

enum class LockScope {
  /// Shared by every user of the machine: lock files in the deployment
  /// setting MACHINE_LOCK_DIR (default /tmp/vesk-locks; not under $TMPDIR,
  /// which may differ between users), a sticky folder anybody may write to,
  /// each lock file readable by all.
  Machine,
  /// Private to the calling user: lock files in the user's runtime folder or,
  /// without one, in <user data folder>/vesk/locks, mode 0600.
  User
};

/// The file name a lock of `name` uses: the name with every character outside
/// [A-Za-z0-9._-] replaced by "_", or, for names longer than 200 bytes or
/// empty, "h-" followed by a 64-bit hash of the name in hex. Any name works.
std::string lockFileName(std::string_view name);

/// The folder that holds the lock files of `scope`, created when needed.
/// Empty when it cannot be created safely (e.g. an existing folder of that
/// name that is not owned by root or the user, or is a symbolic link). The
/// machine-wide folder must be owned by root or the calling user: the owner
/// of a sticky folder may remove anybody's lock files in it.
std::filesystem::path lockFolder(LockScope scope);

enum class LockResult { Acquired, Busy, TimedOut, Cancelled, Failed };

class NamedLock {
 public:
  /// Prepares a lock; acquires nothing. Never blocks, never throws.
  NamedLock(std::string name, LockScope scope);
  /// A lock private to the calling user whose file lies in `folder`, whatever
  /// the environment and the folder's mode: every process of the user that
  /// names the same folder and name gets the same lock. The folder must
  /// exist, be no symbolic link and be owned by the user, and the lock file
  /// in it must be the user's own regular file (else Failed). Where others
  /// may write to the folder, they can disturb its lock as they can the
  /// files beside it.
  NamedLock(std::string name, std::filesystem::path folder);
  ~NamedLock();  // releases a held lock
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  /// Waits until the lock is held, `timeout` has passed, or `*cancel` becomes
  /// true (checked every `poll`, default 10 ms). A negative timeout waits without
  /// limit. Answers Acquired at once when this object already holds the lock;
  /// Failed when the lock file cannot be opened safely.
  LockResult acquire(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1),
                     const std::atomic<bool>* cancel = nullptr,
                     std::chrono::milliseconds poll = std::chrono::milliseconds(10));

  /// Takes the lock when it is free: Acquired, Busy or Failed. Does not block.
  LockResult tryAcquire();

  /// Releases the lock when held. Never blocks.
  void release();

  bool held() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 private:
  std::filesystem::path folder() const;

  std::string name_;
  LockScope scope_;
  std::filesystem::path folder_;  // empty: the scope's folder
  int fd_ = -1;                   // the open lock file while held
};

/// Holds a NamedLock for the guard's scope; locked() says whether it was acquired.
class NamedLockGuard {
 public:
  NamedLockGuard(std::string name, LockScope scope,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(-1),
                 const std::atomic<bool>* cancel = nullptr)
      : lock_(std::move(name), scope), result_(lock_.acquire(timeout, cancel)) {}
  bool locked() const { return result_ == LockResult::Acquired; }
  LockResult result() const { return result_; }

 private:
  NamedLock lock_;
  LockResult result_;
};

}  // namespace vesk::platform

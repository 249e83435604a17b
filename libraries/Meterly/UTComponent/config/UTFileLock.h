#pragma once
// Named locks shared by all processes: over each configuration file and over sending.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "util/UTUtilities.h"

namespace vesk::platform {
class NamedLock;
}

namespace meterly {

/// Held by the transcript manager around each decide-and-send pass.
inline constexpr char16_t kSendingLockName[] = u"TARNWICK_UT_SENDING_LOCK";
/// The name an empty lock name stands for.
inline constexpr char16_t kGlobalFileLockName[] = u"UT_GLOBAL_FILE_LOCK";
/// The lock name of a configuration file whose path is 260 characters or longer.
inline constexpr char16_t kLongPathLockName[] = u"UT_FILE_LOCK_CONFIG_FILE";

/// The most a configuration file's reader or writer waits for its lock. Its
/// holders keep it for one read or one replacement of a small file; a holder
/// that keeps it longer (stopped, or another user's process holding the
/// machine file's lock on purpose) costs a host call this much, and the read
/// or save is skipped with a log line.
inline constexpr std::chrono::milliseconds kConfigLockWait{2000};
/// The most a sending pass waits for its user's sending lock. Its holder is
/// another process of the user in the middle of a pass (an upload, which
/// sends this user's transcripts too) or one that is stopped: the pass is
/// then skipped, and logged, and the next check tries again.
inline constexpr std::chrono::milliseconds kSendingLockWait{5000};
/// The most a sending pass waits for the machine-wide sending lock before it
/// goes on under its user's lock alone (uploads of different users share no
/// file; a process of another user can hold any machine-wide lock for ever).
inline constexpr std::chrono::milliseconds kMachineSendingLockWait{5000};

/// The lock name of a configuration file: its full path with every separator
/// replaced by "_" when shorter than 260 characters, else kLongPathLockName.
WideString ConfigFileLockName(WideView fullPath);

/// Whom a lock excludes: every process of the user, or of the machine.
enum class UTLockScope { User, Machine };

/// Holds a named lock for the guard's life. A holder that died without
/// releasing leaves the lock free.
class CUTFileLock {
 public:
  /// The sending lock of `scope`: the user's lock of that name, waiting at
  /// most kSendingLockWait (or until *cancel is true, when given), then for
  /// a machine-wide one the machine-wide lock for at most
  /// kMachineSendingLockWait; without the latter the guard holds the user's
  /// lock alone, and says so in the log. The user's lock lives in
  /// `userFolder` when given (see NamedLock: the same for every process of
  /// the user whatever the folder's mode), else in the user's lock folder.
  explicit CUTFileLock(const WideString& name, UTLockScope scope = UTLockScope::User,
                       const std::atomic<bool>* cancel = nullptr, const WideString& userFolder = {});
  /// The lock of a configuration file, waiting at most `wait`. A per-user
  /// file's lock lives in the file's own `folder`, so every process of the
  /// user that uses the file uses the same lock whatever its environment and
  /// the folder's mode; the machine file's lock is machine-wide. A lock not
  /// had in time is logged.
  CUTFileLock(const WideString& name, UTLockScope scope, const WideString& folder,
              std::chrono::milliseconds wait = kConfigLockWait);
  ~CUTFileLock();
  CUTFileLock(const CUTFileLock&) = delete;
  CUTFileLock& operator=(const CUTFileLock&) = delete;

  bool IsLocked() const { return locked_; }

 private:
  std::unique_ptr<vesk::platform::NamedLock> userLock_;
  std::unique_ptr<vesk::platform::NamedLock> lock_;
  bool locked_ = false;
};

}  // namespace meterly

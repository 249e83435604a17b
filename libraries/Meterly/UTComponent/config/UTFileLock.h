#pragma once
// Named locks shared by all processes: over each configuration file and over sending.

#include <atomic>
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

/// The lock name of a configuration file: its full path with every separator
/// replaced by "_" when shorter than 260 characters, else kLongPathLockName.
WideString ConfigFileLockName(WideView fullPath);

/// Whom a lock excludes: every process of the user, or of the machine.
enum class UTLockScope { User, Machine };

/// Holds the named lock for the guard's life. Waits without limit unless
/// `cancel` is given: then the wait ends (IsLocked() false) once *cancel is
/// true. A holder that died without releasing leaves the lock free.
class CUTFileLock {
 public:
  explicit CUTFileLock(const WideString& name, UTLockScope scope = UTLockScope::User,
                       const std::atomic<bool>* cancel = nullptr);
  ~CUTFileLock();
  CUTFileLock(const CUTFileLock&) = delete;
  CUTFileLock& operator=(const CUTFileLock&) = delete;

  bool IsLocked() const { return locked_; }

 private:
  std::unique_ptr<vesk::platform::NamedLock> lock_;
  bool locked_ = false;
};

}  // namespace meterly

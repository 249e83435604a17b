#include "config/UTFileLock.h"

#include <platform/named_lock.h>

#include <chrono>

namespace meterly {

WideString ConfigFileLockName(WideView fullPath) {
  if (fullPath.size() >= 260) return kLongPathLockName;
  WideString name(fullPath);
  for (auto& c : name)
    if (c == kPathSeparator || c == u'\\') c = u'_';
  return name;
}

CUTFileLock::CUTFileLock(const WideString& name, UTLockScope scope, const std::atomic<bool>* cancel) {
  try {
    WideString lockName = name.empty() ? WideString(kGlobalFileLockName) : name;
    lock_ = std::make_unique<vesk::platform::NamedLock>(
        ToUtf8(lockName),
        scope == UTLockScope::Machine ? vesk::platform::LockScope::Machine : vesk::platform::LockScope::User);
    locked_ = lock_->acquire(std::chrono::milliseconds(-1), cancel) == vesk::platform::LockResult::Acquired;
  } catch (...) {
    locked_ = false;
  }
}

CUTFileLock::~CUTFileLock() = default;  // the named lock releases itself

}  // namespace meterly

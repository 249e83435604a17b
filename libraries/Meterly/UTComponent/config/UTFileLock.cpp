#include "config/UTFileLock.h"

#include <platform/named_lock.h>

#include "util/UTLoggerManager.h"

namespace meterly {

namespace {

using vesk::platform::LockResult;
using vesk::platform::NamedLock;

const char* ResultText(LockResult result) {
  switch (result) {
    case LockResult::TimedOut:
      return "still held by another process";
    case LockResult::Cancelled:
      return "wait cancelled";
    default:
      return "lock file unusable";
  }
}

std::string LockFileName(const WideString& name) {
  return ToUtf8(name.empty() ? WideString(kGlobalFileLockName) : name);
}

}  // namespace

WideString ConfigFileLockName(WideView fullPath) {
  if (fullPath.size() >= 260) return kLongPathLockName;
  WideString name(fullPath);
  for (auto& c : name)
    if (c == kPathSeparator || c == u'\\') c = u'_';
  return name;
}

CUTFileLock::CUTFileLock(const WideString& name, UTLockScope scope, const std::atomic<bool>* cancel,
                         const WideString& userFolder) {
  try {
    const std::string lockName = LockFileName(name);
    // The user's part lies in the folder of the files a pass uses, whatever
    // the folder's mode and the environment, so every process of the user
    // takes the same one.
    userLock_ = userFolder.empty() ? std::make_unique<NamedLock>(lockName, vesk::platform::LockScope::User)
                                   : std::make_unique<NamedLock>(lockName, ToPath(userFolder));
    LockResult result = userLock_->acquire(kSendingLockWait, cancel);
    locked_ = result == LockResult::Acquired;
    if (!locked_) {
      if (result != LockResult::Cancelled)
        UTLog(UT_LOG_WARNING, "Lock %s not taken (%s)", lockName.c_str(), ResultText(result));
      return;
    }
    if (scope != UTLockScope::Machine) return;
    lock_ = std::make_unique<NamedLock>(lockName, vesk::platform::LockScope::Machine);
    result = lock_->acquire(kMachineSendingLockWait, cancel);
    if (result == LockResult::Cancelled) {
      locked_ = false;
      userLock_->release();
    } else if (result != LockResult::Acquired) {
      UTLog(UT_LOG_WARNING, "Machine-wide lock %s not taken (%s): going on under the user's lock",
            lockName.c_str(), ResultText(result));
    }
  } catch (...) {
    locked_ = false;
  }
}

CUTFileLock::CUTFileLock(const WideString& name, UTLockScope scope, const WideString& folder,
                         std::chrono::milliseconds wait) {
  try {
    const std::string lockName = LockFileName(name);
    // A per-user file's lock lies beside it whatever the folder's mode: a
    // fallback elsewhere would depend on the process's environment.
    lock_ = scope == UTLockScope::Machine
                ? std::make_unique<NamedLock>(lockName, vesk::platform::LockScope::Machine)
                : std::make_unique<NamedLock>(lockName, ToPath(folder));
    LockResult result = lock_->acquire(wait);
    locked_ = result == LockResult::Acquired;
    if (!locked_)
      UTLog(UT_LOG_ERROR, "Lock %s not taken (%s): the file is not read or written now", lockName.c_str(),
            ResultText(result));
  } catch (...) {
    locked_ = false;
  }
}

CUTFileLock::~CUTFileLock() = default;  // the named locks release themselves

}  // namespace meterly

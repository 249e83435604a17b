#include "data/UTTranscriptManager.h"

#include <algorithm>
#include <numeric>

#include <platform/atomic_file.h>

#include "config/UTConfigManager.h"
#include "config/UTFileLock.h"
#include "core/UTException.h"
#include "core/UTSingleton.h"
#include "core/UTStatusCodes.h"
#include "data/MLSerializer.h"
#include "util/UTLoggerManager.h"

namespace meterly {

std::atomic<int> g_retryBudget{0};

namespace {

CUTConfigManager* Config() { return CUTSingleton<CUTConfigManager>::PeekInstance(); }

int PeriodSeconds(std::int64_t milliseconds) {
  std::int64_t seconds = milliseconds / 1000;
  return seconds > INT32_MAX ? INT32_MAX : seconds < 0 ? 0 : static_cast<int>(seconds);
}

}  // namespace

CUTTranscriptManager::CUTTranscriptManager() {
  daemon_ = std::thread([this] { Run(); });
  try {
    UTLog(UT_LOG_DEVDBG, "CUTTranscriptManager::CUTTranscriptManager(this=%@)", static_cast<void*>(this));
    RestartCheckTimer();
    CUTSingleton<CMLSerializer>::GetInstance();
  } catch (...) {
    // The destructor does not run for a half-built manager, and a running
    // daemon left joinable would end the host process.
    stop_.store(true);
    wakeEvent_.signal();
    daemon_.join();
    throw;
  }
}

void CUTTranscriptManager::RestartCheckTimer() {
  CUTConfigManager* config = Config();
  int period = PeriodSeconds(config ? config->GetCommunicationCheckTime() : 3600000);
  auto timer = std::make_shared<Timer>(
      FunctionInvoker<CUTTranscriptManager, int>(this, &CUTTranscriptManager::handle_timeout), period,
      UT_TIMER_CHECK);
  std::shared_ptr<Timer> previous;
  {
    std::lock_guard<std::mutex> guard(timerLock_);
    if (stop_.load()) return;
    previous.swap(checkTimer_);
    checkTimer_ = timer;
    checkTimer_->start();
  }
  if (previous) previous->stop();  // released outside the lock: it waits for its worker
}

CUTTranscriptManager::~CUTTranscriptManager() {
  try {
    stop_.store(true);
    wakeEvent_.signal();
    if (daemon_.joinable()) daemon_.join();
    UTLog(UT_LOG_DEVDBG, "CUTTranscriptManager::~CUTTranscriptManager(this=%@)", static_cast<void*>(this));
    std::shared_ptr<Timer> check, serverRestart, retry;
    {
      std::lock_guard<std::mutex> guard(timerLock_);
      check.swap(checkTimer_);
      serverRestart.swap(serverRestartTimer_);
      retry.swap(retryTimer_);
    }
    if (check) check->stop();
    if (serverRestart) serverRestart->stop();
    if (retry) retry->stop();
    try {
      CUTSingleton<CMLSerializer>::DestroyInstance();
    } catch (const CUTException& e) {
      LogExceptionChain(e);
    }
    check.reset();
    serverRestart.reset();
    retry.reset();
    ReapTimerThreads();
    // The callback goes with the manager: after CleanUp the host may unload
    // the code it points to, and a new initialisation starts without one.
    SetCallback(nullptr);
  } catch (...) {
  }
}

void CUTTranscriptManager::handle_timeout(int id) {
  CUTConfigManager* config = Config();
  if (!config || !config->IsProductInfoSet()) {
    UTLog(UT_LOG_DEVDBG,
          "Product Information is not init!! Maybe this is not a UB product, do nothing here!!!");
    return;
  }
  UTLog(UT_LOG_DEVDBG, "CUTTranscriptManager::handle_timeout(TimerID=%d)", id);
  switch (id) {
    case UT_TIMER_CHECK:
      m_reason.store(UT_REASON_CHECK);
      break;
    case UT_TIMER_RETRY:
      if (--g_retryBudget < 0) {
        StopRetryTimer();
        return;
      }
      m_reason.store(UT_REASON_RETRY);
      break;
    case UT_TIMER_SERVER_RESTART:
      StopServerRestartTimer();
      m_reason.store(UT_REASON_SERVER_RESTART);
      break;
    default:
      break;
  }
  wakeEvent_.signal();
}

void CUTTranscriptManager::Run() {
  for (;;) {
    wakeEvent_.wait();
    if (stop_.load()) return;
    UTLog(UT_LOG_DEVDBG, "API Manager daemon thread wake up");
    process();
    if (stop_.load()) return;
  }
}

int CUTTranscriptManager::process() {
  UTLog(UT_LOG_DEVDBG, "CUTTranscriptManager::process() m_reason=%d", m_reason.load());
  int result = -1;
  try {
    // The wait for another process's pass is bounded, and ends when this
    // manager stops. The user's part of the lock lies in the folder of the
    // files a pass uses.
    CUTConfigManager* config = Config();
    // A sign-in name the user file could not take when it was handed in.
    if (config) config->SaveUserFile();
    CUTFileLock lock(kSendingLockName, UTLockScope::Machine, &stop_,
                     config ? config->GetDataFolder() : WideString());
    if (!lock.IsLocked()) {
      if (!stop_.load())
        UTLog(UT_LOG_WARNING,
              "Sending pass skipped: another process holds the sending lock; the next check "
              "tries again");
      return -1;
    }
    if (isTimeToSend()) {
      REQ_STATUS_CODE.store(0);
      EXT_DEP_STATUS_CODE.store(0);
      UTLog(UT_LOG_INFO, "Time to send.\n");
      result = sendFile();
    } else {
      UTLog(UT_LOG_INFO, "Not the Time to send. \n");
      result = 1;
    }
  } catch (const CUTException& e) {
    LogExceptionChain(e);
    result = -1;
  } catch (...) {
    result = -1;
  }
  return result;
}

bool CUTTranscriptManager::isTimeToSend() {
  UTLog(UT_LOG_DEVDBG, "CUTTranscriptManager::isTimeToSend()");
  int reason = m_reason.load();
  if (reason == UT_REASON_INITIAL || reason == UT_REASON_RETRY || reason == UT_REASON_SERVER_RESTART)
    return true;
  RemoveOldTranscripts();
  CUTConfigManager* config = Config();
  if (!config) return false;
  // Read afresh: another process may have sent since this one loaded the file.
  bool due = IsTimeToSend(reason, config->IsSending(), NowSeconds(), config->GetLastSendTimestamp(true),
                          config->GetCommunicationWaitTime());
  if (!due) UTLog(UT_LOG_DEVDBG, "The wait time since the last upload has not passed yet");
  return due;
}

void CUTTranscriptManager::RemoveOldTranscripts() {
  try {
    CUTConfigManager* config = Config();
    if (!config) return;
    std::vector<TranscriptFile> files;
    std::vector<std::filesystem::path> leftovers;
    ListTranscriptFiles(ToPath(config->GetDataFolder()), NowSeconds() - 3600, files, leftovers);
    std::error_code error;
    for (const std::filesystem::path& leftover : leftovers) std::filesystem::remove(leftover, error);
    std::vector<std::int64_t> times;
    times.reserve(files.size());
    for (const TranscriptFile& file : files) times.push_back(file.modified);
    for (std::size_t index : TranscriptsToDelete(times, config->GetMaxFileCount())) {
      const std::filesystem::path& path = files[index].path;
      if (!std::filesystem::exists(path, error)) continue;
      if (!std::filesystem::remove(path, error)) return;
      UTLog(UT_LOG_DEVDBG, "Remove old transcript file %s", path.c_str());
    }
  } catch (...) {
  }
}

void CUTTranscriptManager::StartRetryTimer() {
  CUTConfigManager* config = Config();
  if (!config || stop_.load()) return;
  std::lock_guard<std::mutex> guard(timerLock_);
  if (retryTimer_) return;
  g_retryBudget.store(static_cast<int>(config->GetCommunicationRetryTimes()));
  retryTimer_ = std::make_shared<Timer>(
      FunctionInvoker<CUTTranscriptManager, int>(this, &CUTTranscriptManager::handle_timeout),
      PeriodSeconds(config->GetCommunicationRetryWaitTime()), UT_TIMER_RETRY);
  retryTimer_->start();
}

void CUTTranscriptManager::StopRetryTimer() {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard<std::mutex> guard(timerLock_);
    timer.swap(retryTimer_);
  }
  if (timer) timer->stop();
  // Released outside the lock: on the timer's own thread this returns at once.
}

void CUTTranscriptManager::StartServerRestartTimer() {
  CUTConfigManager* config = Config();
  if (!config || stop_.load()) return;
  std::lock_guard<std::mutex> guard(timerLock_);
  if (serverRestartTimer_) return;
  serverRestartTimer_ = std::make_shared<Timer>(
      FunctionInvoker<CUTTranscriptManager, int>(this, &CUTTranscriptManager::handle_timeout),
      PeriodSeconds(config->GetCommunicationServerRestartWaitTime()), UT_TIMER_SERVER_RESTART);
  serverRestartTimer_->start();
}

void CUTTranscriptManager::StopServerRestartTimer() {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard<std::mutex> guard(timerLock_);
    timer.swap(serverRestartTimer_);
  }
  if (timer) timer->stop();
}

}  // namespace meterly

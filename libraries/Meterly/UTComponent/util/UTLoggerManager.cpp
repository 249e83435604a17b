#include "util/UTLoggerManager.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Priority.h>
#include <platform/file_facts.h>
#include <platform/named_lock.h>

#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <ostream>

#include "core/UTSingleton.h"

namespace meterly {

namespace {

constexpr const char* kLevelNames[] = {"None", "Error", "Warning", "Info", "Dbg", "Devdbg"};
constexpr ACE_Log_Priority kLevelPriorities[] = {LM_SHUTDOWN, LM_CRITICAL, LM_WARNING,
                                                 LM_INFO,     LM_DEBUG,    LM_EMERGENCY};

// The most a process waits for another's roll-over; without it this one
// writes on to the current file and leaves the roll-over to the next line.
constexpr std::chrono::milliseconds kRollOverLockWait{200};

// Level names left-aligned in six characters, escaped for the format language.
std::string LinePrefix(int level) {
  std::string name = kLevelNames[level];
  if (name.size() < 6) name.append(6 - name.size(), ' ');
  return name + " | %D | pid:%P | tid:%t | ";
}

}  // namespace

const char* LogLevelName(int level) { return level >= 0 && level <= 5 ? kLevelNames[level] : ""; }

std::vector<std::size_t> RotatedLogsToDelete(const std::vector<std::int64_t>& lastWriteTimes, int maxCount) {
  std::vector<std::size_t> order(lastWriteTimes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lastWriteTimes[a] < lastWriteTimes[b]; });
  // The rotation about to happen adds one file; keep fewer than maxCount.
  std::size_t keep = maxCount > 1 ? static_cast<std::size_t>(maxCount - 1) : 0;
  if (order.size() <= keep) return {};
  order.resize(order.size() - keep);
  return order;
}

// The open log file: the stream the event library writes to, over a C file
// whose identity tells whether another process has rotated it away.
struct CUTLoggerManager::Stream {
  std::FILE* file = nullptr;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer;
  std::unique_ptr<std::ostream> out;
  bool IsOpen() const { return file != nullptr; }
};

CUTLoggerManager::CUTLoggerManager() = default;

CUTLoggerManager::~CUTLoggerManager() {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    if (configured_) CloseLogFile();
    logMessage_.reset();
    stream_.reset();
  } catch (...) {
  }
}

void CUTLoggerManager::Configure(const WideString& folder, const WideString& logFilePath,
                                 std::int64_t maxSize, int maxCount, int level) {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    if (configured_ || folder.empty() || logFilePath.empty() || level < 0 || level > 5 || maxCount < 1)
      return;
    maxSize_ = maxSize;
    maxCount_ = maxCount;
    CreateFolderTree(folder, true);
    logFilePath_ = logFilePath;
    level_ = level;
    logMessage_ = std::make_unique<ACE_Log_Msg>();
    u_long mask = 0;
    for (int l = 1; l <= level; ++l) mask |= kLevelPriorities[l];
    logMessage_->priority_mask(mask, ACE_Log_Msg::THREAD);
    stream_ = std::make_unique<Stream>();
    if (level != 0) OpenLogFile();
    configured_ = true;
  } catch (...) {
  }
}

bool CUTLoggerManager::OpenLogFile() {
  stream_->file = vesk::platform::openForAppending(ToUtf8(logFilePath_).c_str());
  if (!stream_->file) {
    logMessage_->clr_flags(ACE_Log_Msg::OSTREAM);
    logMessage_->msg_ostream(nullptr, false);
    return false;
  }
  stream_->buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(stream_->file, std::ios::out);
  stream_->out = std::make_unique<std::ostream>(stream_->buffer.get());
  logMessage_->msg_ostream(stream_->out.get(), false);
  logMessage_->set_flags(ACE_Log_Msg::OSTREAM);
  logMessage_->clr_flags(ACE_Log_Msg::STDERR | ACE_Log_Msg::LOGGER | ACE_Log_Msg::SYSLOG);
  return true;
}

void CUTLoggerManager::CloseLogFile() {
  if (logMessage_) {
    logMessage_->priority_mask(0, ACE_Log_Msg::THREAD);
    logMessage_->clr_flags(ACE_Log_Msg::OSTREAM);
    logMessage_->msg_ostream(nullptr, false);
  }
  if (stream_ && stream_->file) {
    if (stream_->out) stream_->out->flush();
    stream_->out.reset();
    stream_->buffer.reset();  // leaves the C file open
    std::fclose(stream_->file);
    stream_->file = nullptr;
  }
}

int CUTLoggerManager::LogMessage(int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = LogMessageV(level, format, arguments);
  va_end(arguments);
  return result;
}

int CUTLoggerManager::LogMessageV(int level, const char* format, va_list arguments) {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    if (!configured_ || level < 1 || level > 5 || level > level_ || !format) return 0;
    std::uint32_t size = GetFileSize(logFilePath_);
    // The file this process has open may have been rotated away by another
    // process: lines go to the file at the path, or past the size limit into
    // a rotated file that pruning removes.
    if (static_cast<std::int64_t>(size) > maxSize_ || !FileExists(logFilePath_) ||
        !vesk::platform::isFileAt(stream_->file, ToUtf8(logFilePath_).c_str()))
      RollOver();
    if (!stream_->IsOpen()) return 0;
    std::string lineFormat = LinePrefix(level) + format + "\n";
    logMessage_->log(lineFormat.c_str(), kLevelPriorities[level], arguments);
    stream_->out->flush();
  } catch (...) {
  }
  return 0;
}

int CUTLoggerManager::LogText(int level, const char* text) {
  try {
    return LogMessage(level, "%s", text ? text : "");
  } catch (...) {
    return 0;
  }
}

void CUTLoggerManager::LogWideText(int level, const WideString& text) {
  try {
    // The event library cuts wide text outside ASCII; hand it UTF-8.
    std::string utf8 = ToUtf8(text);
    LogMessage(level, "%s", utf8.c_str());
  } catch (...) {
  }
}

bool CUTLoggerManager::IsConfigured() const {
  std::lock_guard<std::mutex> guard(lock_);
  return configured_;
}

int CUTLoggerManager::Level() const {
  std::lock_guard<std::mutex> guard(lock_);
  return level_;
}

WideString CUTLoggerManager::LogFilePath() const {
  std::lock_guard<std::mutex> guard(lock_);
  return logFilePath_;
}

void CUTLoggerManager::RollOver() {
  CloseLogFile();
  {
    // One process rotates at a time; the size is read again under the lock,
    // since another may have rotated the file just now.
    std::size_t slash = logFilePath_.find_last_of(kPathSeparator);
    vesk::platform::NamedLock lock(
        ToUtf8(logFilePath_.substr(slash + 1)),
        ToPath(slash == WideString::npos ? WideString() : logFilePath_.substr(0, slash)));
    if (lock.acquire(kRollOverLockWait) == vesk::platform::LockResult::Acquired &&
        static_cast<std::int64_t>(GetFileSize(logFilePath_)) > maxSize_) {
      RenameCurrentLog();
      PruneRotatedLogs();
    }
  }
  OpenLogFile();
  u_long mask = 0;
  for (int l = 1; l <= level_; ++l) mask |= kLevelPriorities[l];
  logMessage_->priority_mask(mask, ACE_Log_Msg::THREAD);
}

void CUTLoggerManager::RenameCurrentLog() {
  std::size_t slash = logFilePath_.find_last_of(kPathSeparator);
  WideString folder = slash == WideString::npos ? WideString() : logFilePath_.substr(0, slash);
  // Two roll-overs within one second get names of their own.
  const WideString stem = JoinPath(folder, u"METERLY_" + FormatFileStamp());
  WideString target = stem + u".log";
  for (int n = 2; FileExists(target) && n < 100; ++n)
    target = stem + u"_" + Widen(std::to_string(n)) + u".log";
  MoveFileReplacing(logFilePath_, target);
}

void CUTLoggerManager::PruneRotatedLogs() {
  std::size_t slash = logFilePath_.find_last_of(kPathSeparator);
  WideString folder = slash == WideString::npos ? WideString() : logFilePath_.substr(0, slash);
  std::vector<WideString> files;
  ListLogFiles(folder, files);
  std::vector<std::int64_t> times;
  times.reserve(files.size());
  try {
    for (const auto& file : files) times.push_back(GetLastWriteTime(file));
  } catch (...) {
    return;
  }
  for (std::size_t index : RotatedLogsToDelete(times, maxCount_)) {
    if (!RemoveFile(files[index])) return;  // a file that cannot go would be listed forever
  }
}

int UTLog(int level, const char* format, ...) {
  CUTLoggerManager* logger = CUTSingleton<CUTLoggerManager>::GetInstance();
  if (!logger) return 0;
  if (!logger->IsConfigured()) return 0;
  va_list arguments;
  va_start(arguments, format);
  char buffer[4096];
  // The format language's "%@" is a pointer; everything else callers use is printf's.
  std::string printfFormat(format ? format : "");
  for (std::size_t at = printfFormat.find("%@"); at != std::string::npos; at = printfFormat.find("%@", at))
    printfFormat.replace(at, 2, "%p");
  std::vsnprintf(buffer, sizeof buffer, printfFormat.c_str(), arguments);
  va_end(arguments);
  return logger->LogText(level, buffer);
}

void UTLogWide(int level, const WideString& text) {
  CUTLoggerManager* logger = CUTSingleton<CUTLoggerManager>::GetInstance();
  if (logger) logger->LogWideText(level, text);
}

}  // namespace meterly

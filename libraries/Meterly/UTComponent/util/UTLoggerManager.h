#pragma once
// The usage library's one diagnostic log: "METERLYLog.log" in the user's data
// folder, rotated to "METERLY_<UTC stamp>.log" past a size, a bounded number of
// files kept. Lines read "Info   | 2014-03-04 10:07:31.221000 | pid:12 | tid:34 | text".

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/UTUtilities.h"

class ACE_Log_Msg;

namespace meterly {

/// Log levels; a message passes when its level is 1 to the configured level.
enum UTLogLevel : int {
  UT_LOG_NONE = 0,
  UT_LOG_ERROR = 1,
  UT_LOG_WARNING = 2,
  UT_LOG_INFO = 3,
  UT_LOG_DEBUG = 4,
  UT_LOG_DEVDBG = 5
};

/// Names written in each line, by level ("None", "Error", ... "Devdbg").
const char* LogLevelName(int level);

/// Pure part of the pruning: given the last-write times of the rotated files,
/// the indexes to delete, oldest first (equal times: the first listed), so that
/// maxCount - 1 remain and, with the current file, maxCount files in all.
std::vector<std::size_t> RotatedLogsToDelete(const std::vector<std::int64_t>& lastWriteTimes, int maxCount);

/// Process-wide singleton (CUTSingleton<CUTLoggerManager>); created on first
/// use, destroyed when the library unloads. Every member is thread-safe and
/// never throws; nothing is written before a successful Configure().
class CUTLoggerManager {
 public:
  CUTLoggerManager();
  virtual ~CUTLoggerManager();
  CUTLoggerManager(const CUTLoggerManager&) = delete;
  CUTLoggerManager& operator=(const CUTLoggerManager&) = delete;

  /// Configures once: later calls change nothing. Ignored for an empty folder
  /// or path, a level outside 0 to 5, or a count below 1. Creates the folder
  /// (owner only). Level 0 opens no file.
  void Configure(const WideString& folder, const WideString& logFilePath, std::int64_t maxSize, int maxCount,
                 int level);

  /// Writes one line when `level` passes. `format` is in the event library's
  /// printf-like language: "%s" (UTF-8 text), "%d", "%x", "%@" (pointer).
  /// Pass wide texts through LogWideText() or as UTF-8 with "%s".
  int LogMessage(int level, const char* format, ...);
  int LogText(int level, const char* text);
  void LogWideText(int level, const WideString& text);

  bool IsConfigured() const;
  int Level() const;
  /// The current log file; empty until configured.
  WideString LogFilePath() const;

 private:
  int LogMessageV(int level, const char* format, va_list arguments);
  void RollOver();
  void RenameCurrentLog();
  void PruneRotatedLogs();
  bool OpenLogFile();
  void CloseLogFile();

  mutable std::mutex lock_;  // keeps each line whole and roll-over apart from writes
  int level_ = 0;
  WideString logFilePath_;
  bool configured_ = false;
  std::int64_t maxSize_ = 51200;
  int maxCount_ = 3;
  std::unique_ptr<ACE_Log_Msg> logMessage_;
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

/// The logger singleton's LogMessage(); does nothing while the library unloads.
int UTLog(int level, const char* format, ...);
/// The logger singleton's LogWideText().
void UTLogWide(int level, const WideString& text);

}  // namespace meterly

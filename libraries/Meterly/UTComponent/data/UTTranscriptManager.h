#pragma once
// Decides in the background when the transcripts of the machine are sent.
//
// A daemon thread sleeps on an event; three timers wake it: the hourly check,
// the retry after a failed upload and one try after the server announced a
// restart. Each wake-up takes the machine-wide sending lock, decides, and runs
// the send cycle sendFile() when it is time.

#include <ace/Auto_Event.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <Meterly/Meterly.h>

#include "data/UTTimer.h"

namespace meterly {

/// Why the daemon was woken.
enum UTWakeReason : int {
  UT_REASON_INITIAL = 1,
  UT_REASON_CHECK = 3,
  UT_REASON_RETRY = 4,
  UT_REASON_SERVER_RESTART = 5
};

/// Ids of the manager's timers.
enum UTTimerId : int { UT_TIMER_CHECK = 1, UT_TIMER_RETRY = 2, UT_TIMER_SERVER_RESTART = 3 };

/// Pure part of isTimeToSend(): whether a pass woken for `reason` sends.
bool IsTimeToSend(int reason, bool sending, std::int64_t now, std::int64_t lastSend,
                  std::int64_t waitMilliseconds);

/// Of transcripts with these last-write times, the indexes to delete (oldest
/// first) so that at most `maxCount` remain.
std::vector<std::size_t> TranscriptsToDelete(const std::vector<std::int64_t>& lastWriteTimes, int maxCount);

/// A transcript file and its last-write time (seconds since 1970).
struct TranscriptFile {
  std::filesystem::path path;
  std::int64_t modified = 0;
};

/// Appends the transcripts ("*.utt") of every product folder's "Transcripts"
/// folder under `dataFolder`, and the temporary files of killed writers there
/// last written before `staleBefore`; folders of such names are no files. One
/// listing and one status query a file; errors end a folder's walk silently.
void ListTranscriptFiles(const std::filesystem::path& dataFolder, std::int64_t staleBefore,
                         std::vector<TranscriptFile>& transcripts,
                         std::vector<std::filesystem::path>& leftovers);

/// Process-wide singleton (CUTSingleton<CUTTranscriptManager>). Built by
/// InitUTComponent or RegisterCallbackFunction, destroyed by CleanUp or unload.
class CUTTranscriptManager {
 public:
  using Timer = UTTimer<FunctionInvoker<CUTTranscriptManager, int>>;

  /// Starts the daemon and the check timer; creates the serializer.
  CUTTranscriptManager();
  /// Stops the daemon (ending its wait for the sending lock), the timers and
  /// the serializer (which writes the transcript a last time).
  virtual ~CUTTranscriptManager();
  CUTTranscriptManager(const CUTTranscriptManager&) = delete;
  CUTTranscriptManager& operator=(const CUTTranscriptManager&) = delete;

  /// One upload: gathers, zips and posts the transcripts, then starts or stops
  /// the retry and server-restart timers. Runs on the daemon thread under the
  /// sending lock; answers a UTSendResult. Defined with the upload.
  int sendFile();

  /// One decide-and-send pass: -1 lock not taken (or the manager stops) or an
  /// exception, 1 not the time, otherwise sendFile()'s result.
  int process();
  bool isTimeToSend();
  /// Keeps at most MaxFileCount transcript files, deleting the oldest.
  void RemoveOldTranscripts();

  /// Restarts the check timer with the configured period; for a manager built
  /// before the configuration (by registering a callback first).
  void RestartCheckTimer();

  /// Called by the send cycle on the daemon thread, and by the timers' ticks.
  void StartRetryTimer();
  void StopRetryTimer();
  void StartServerRestartTimer();
  void StopServerRestartTimer();

  /// The host's callback. It is kept process-wide, so that registering never
  /// touches a manager being destroyed; the manager's destruction clears it.
  static void SetCallback(UTHostCallback callback);
  static UTHostCallback GetCallback();

  /// Set when the manager stops; waits of the daemon end when it is.
  const std::atomic<bool>& StopFlag() const { return stop_; }

  /// Called by every timer tick on that timer's worker thread.
  void handle_timeout(int id);

 private:
  void Run();

  ACE_Auto_Event wakeEvent_;
  std::atomic<bool> stop_{false};
  std::atomic<int> m_reason{UT_REASON_INITIAL};
  std::thread daemon_;
  std::mutex timerLock_;  // guards the three timer members
  std::shared_ptr<Timer> checkTimer_;
  std::shared_ptr<Timer> retryTimer_;
  std::shared_ptr<Timer> serverRestartTimer_;
};

/// The retry budget: set by StartRetryTimer, counted down by each retry tick.
extern std::atomic<int> g_retryBudget;

}  // namespace meterly

#pragma once
// Running another program to completion, with a time limit.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vesk::platform {

struct ProgramRun {
  /// The program and its arguments; the first element is looked up on PATH when it
  /// holds no '/'. Passed to the program as they are: no shell sees them.
  std::vector<std::string> arguments;
  /// Bytes written to the program's standard input, which is then closed.
  std::string input;
  /// After this long the program and every process of its process group are killed.
  std::chrono::milliseconds timeLimit{30000};
  /// Each of standard output and standard error keeps at most this many bytes;
  /// the rest is read and dropped so that the program never blocks on a full pipe.
  std::size_t outputLimit = 4 * 1024 * 1024;
  /// When set, asked about every 50 ms while the program runs: true kills it as the
  /// time limit would (ProgramOutcome::Stopped).
  std::function<bool()> stop;
};

enum class ProgramOutcome {
  Exited,      ///< ended by itself; `exitCode` holds its status
  Signalled,   ///< ended by a signal it did not get from us; `exitCode` holds the signal
  TimedOut,    ///< killed at the time limit
  NotStarted,  ///< missing, not executable, or no arguments given
  Stopped,     ///< killed because `stop` said so
  /// ended by itself, but someone else collected it before we could (a host
  /// whose own handler collects every child, or one that began to ignore
  /// SIGCHLD while it ran): its status is lost, its output is whole
  EndedUnseen,
};

struct ProgramResult {
  ProgramOutcome outcome = ProgramOutcome::NotStarted;
  int exitCode = -1;
  std::string output;  ///< standard output
  std::string errors;  ///< standard error

  /// True when the program exited by itself with status 0.
  bool succeeded() const { return outcome == ProgramOutcome::Exited && exitCode == 0; }
  /// True when the program ended by itself and did not report a failure:
  /// succeeded(), or ended with its status lost (EndedUnseen). For callers
  /// whose reading of the output tells a failed run from a good one.
  bool endedWithoutFailure() const { return succeeded() || outcome == ProgramOutcome::EndedUnseen; }
};

/// Runs the program in a process group of its own, feeds it `input`, collects its
/// output and waits for it to end or for the time limit. Blocks the calling thread
/// for at most about the time limit. Thread-safe; no descriptor of the caller's
/// process other than the three standard ones reaches the program. Processes the
/// program leaves running after it exited by itself are not waited for. In a host
/// that ignores SIGCHLD it returns as soon as the program ends, as elsewhere, and
/// knows its status (a shell between the two waits for it and reports it).
ProgramResult runProgram(const ProgramRun& run);

}  // namespace vesk::platform

// Child programs with an argument list and a time limit, and waiting for
// events with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::testbench {

using Milliseconds = std::chrono::milliseconds;

/// How a finished program ended.
struct ProgramResult {
  int exitCode = -1;      ///< exit status, -1 when killed by a signal
  int signal = 0;         ///< the signal that ended it, else 0
  bool timedOut = false;  ///< the limit passed and the program was killed
  std::string out;        ///< everything it wrote on standard output
  std::string err;        ///< everything it wrote on standard error
  bool succeeded() const { return exitCode == 0 && !timedOut; }
};

/// Runs `argv` (argv[0] looked up on PATH), feeding `input` on standard input,
/// and blocks until it ends or `limit` passes; then its process group is
/// killed. Throws std::runtime_error when it cannot be started.
ProgramResult runProgram(const std::vector<std::string>& argv, Milliseconds limit = Milliseconds(30000),
                         const std::string& input = {});

/// Runs `work` on a new thread whose stack holds `stackBytes` (as a host's
/// worker thread may have) and waits for it; false when no such thread can
/// be made. A stack overflow in `work` ends the process.
bool runOnStackOf(std::size_t stackBytes, const std::function<void()>& work);

/// Calls `condition` every `interval` until it is true (returns true) or the
/// deadline passes (returns false, after one last call).
bool waitUntil(const std::function<bool()>& condition, Milliseconds deadline = Milliseconds(10000),
               Milliseconds interval = Milliseconds(10));

/// A program running beside the test, in its own process group. The
/// destructor stops it: SIGTERM to the group, then SIGKILL after two seconds.
class ChildProcess {
 public:
  struct Options {
    bool pipeStdin = false;                          ///< else /dev/null
    bool pipeStdout = false;                         ///< else inherited, or `stdoutFile`
    std::string stdoutFile;                          ///< standard output appended here when set
    std::string stderrFile;                          ///< standard error appended here, else inherited
    std::map<std::string, std::string> environment;  ///< added to this process's
  };

  /// Starts `argv`; throws std::runtime_error when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const Options& options);
  /// Starts `argv` with standard input from /dev/null and output inherited.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  /// The next line of standard output without its newline, or nothing when
  /// the output ends or the deadline passes first. Needs pipeStdout.
  std::optional<std::string> readLine(Milliseconds deadline = Milliseconds(10000));
  /// Writes to standard input; false when the pipe is closed. Needs pipeStdin.
  bool write(const std::string& bytes);
  /// Closes standard input, which tells many programs to end.
  void closeStdin();
  /// True while the program has not ended.
  bool running();
  /// Waits for the end; returns the exit code (-1: signal) or nothing on timeout.
  std::optional<int> wait(Milliseconds deadline);
  /// SIGTERM to the group, SIGKILL after `grace`; returns once it has ended.
  void stop(Milliseconds grace = Milliseconds(2000));

 private:
  int pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

/// A TCP port on 127.0.0.1 that no one listened on a moment ago. Another
/// process may take it before the caller binds: retry on a bind failure.
unsigned short freePort();

/// A TCP port on `address` that refuses every connection (bound, never
/// listening) for as long as this object lives.
class RefusingPort {
 public:
  explicit RefusingPort(const std::string& address = "127.0.0.1");
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  unsigned short port() const { return port_; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

}  // namespace vesk::testbench

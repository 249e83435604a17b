#include <platform/run_program.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "child_process.h"
#include "unique_fd.h"

namespace vesk::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// Writes to a pipe whose reader may be gone without raising SIGPIPE in the host.
ssize_t writeQuietly(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const ssize_t written = ::write(fd, data, size);
  if (written < 0 && errno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
    errno = EPIPE;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

void appendBounded(std::string& text, const char* data, std::size_t size, std::size_t limit) {
  if (text.size() < limit) text.append(data, std::min(size, limit - text.size()));
}

/// Reads what is there; returns false at end of file or on an error.
bool drain(UniqueFd& fd, std::string& text, std::size_t limit) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got > 0) {
      appendBounded(text, buffer, static_cast<std::size_t>(got), limit);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    fd.reset();
    return false;
  }
}

bool setNonBlocking(int fd) { return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

}  // namespace

ProgramResult runProgram(const ProgramRun& run) {
  ProgramResult result;
  if (run.arguments.empty() || run.arguments.front().empty()) return result;
  Pipe in;
  Pipe out;
  Pipe err;
  if (!makePipe(in) || !makePipe(out) || !makePipe(err)) return result;
  // Where the system collects children itself, a shell waits for the
  // program and tells its status, which would otherwise be lost.
  WatchedChild child =
      startWatchedChild(run.arguments, {{in.read.get(), 0}, {out.write.get(), 1}, {err.write.get(), 2}},
                        ProgramLookup::SearchPath, childrenCollectedBySystem());
  const pid_t pid = child.pid;
  if (pid < 0) return result;
  in.read.reset();
  out.write.reset();
  err.write.reset();
  setNonBlocking(in.write.get());
  setNonBlocking(out.read.get());
  setNonBlocking(err.read.get());
  if (run.input.empty()) in.write.reset();

  // Readable once the program has ended, whoever still holds its pipes.
  UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  const Clock::time_point deadline = Clock::now() + run.timeLimit;
  std::size_t inputSent = 0;
  bool timedOut = false;
  bool stopped = false;
  int status = 0;
  ChildState state = ChildState::Running;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    if (run.stop && run.stop()) {
      stopped = true;
      break;
    }
    pollfd fds[4] = {{in.write.get(), POLLOUT, 0},
                     {out.read.get(), POLLIN, 0},
                     {err.read.get(), POLLIN, 0},
                     {exited.get(), POLLIN, 0}};
    // Without a process descriptor (an old kernel) look at the program now and then.
    long long wait = exited ? left.count() : std::min<long long>(left.count(), 20);
    if (run.stop) wait = std::min<long long>(wait, 50);
    const int ready = ::poll(fds, 4, static_cast<int>(wait));
    if (ready < 0 && errno != EINTR) {
      timedOut = true;  // cannot watch it any longer: end it rather than wait blind
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t written =
          writeQuietly(in.write.get(), run.input.data() + inputSent, run.input.size() - inputSent);
      if (written > 0) inputSent += static_cast<std::size_t>(written);
      if ((written < 0 && errno != EAGAIN && errno != EINTR) || inputSent == run.input.size())
        in.write.reset();
    }
    if (fds[1].revents != 0) drain(out.read, result.output, run.outputLimit);
    if (fds[2].revents != 0) drain(err.read, result.errors, run.outputLimit);
    if (fds[3].revents != 0 || !exited) {
      state = lookAtWatchedChild(child, status);
      if (state != ChildState::Running) {
        // What it wrote before it ended is in the pipes already.
        if (out.read) drain(out.read, result.output, run.outputLimit);
        if (err.read) drain(err.read, result.errors, run.outputLimit);
        break;
      }
    }
  }
  if (timedOut || stopped) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.outcome = stopped ? ProgramOutcome::Stopped : ProgramOutcome::TimedOut;
  } else if (state == ChildState::EndedUnseen) {
    result.outcome = ProgramOutcome::EndedUnseen;
  } else if (WIFEXITED(status)) {
    result.outcome = ProgramOutcome::Exited;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.outcome = ProgramOutcome::Signalled;
    result.exitCode = WTERMSIG(status);
  }
  return result;
}

}  // namespace vesk::platform

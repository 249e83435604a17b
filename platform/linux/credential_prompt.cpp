#include <platform/credential_prompt.h>
#include <platform/display.h>
#include <platform/folders.h>
#include <platform/module.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "unique_fd.h"

namespace vesk::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// Ends the program and its group: TERM, then KILL if it lingers; reaps it.
void endProgram(pid_t pid) {
  ::kill(-pid, SIGTERM);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(500);
  while (Clock::now() < deadline) {
    int status = 0;
    if (lookAtChild(pid, status) != ChildState::Running) return;
    ::usleep(5000);
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

/// Reaps a program that is ending by itself; ends it after a grace period.
void reap(pid_t pid) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(1000);
  while (Clock::now() < deadline) {
    int status = 0;
    if (lookAtChild(pid, status) != ChildState::Running) return;
    ::usleep(5000);
  }
  endProgram(pid);
}

/// Writes all of `bytes` to a pipe; false when its reader is gone. A SIGPIPE
/// that the write raises is taken back, so the host process is not ended.
bool writeToPipe(int fd, const std::string& bytes) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  if (::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous) != 0) return false;
  sigset_t pending;
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  std::size_t done = 0;
  bool broken = false;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (broken && errno == EPIPE && !wasPending) {
    const timespec none{0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return !broken;
}

}  // namespace

std::filesystem::path credentialPromptProgramFor(const std::filesystem::path& modulePath) {
  if (modulePath.empty()) return {};
  return installationPrefixFor(modulePath) / VESK_INSTALL_LIBEXECDIR / "vesk" / "vesk-credential-prompt";
}

std::filesystem::path credentialPromptProgram() { return credentialPromptProgramFor(currentModulePath()); }

std::string credentialPromptInput(const CredentialPromptTexts& texts) {
  std::string input;
  for (const std::string* text :
       {&texts.caption, &texts.message, &texts.userLabel, &texts.passwordLabel, &texts.ok, &texts.cancel}) {
    input.append(*text, 0, std::min(text->find('\0'), kCredentialPromptTextLimit));
    input += '\0';
  }
  return input;
}

CredentialPromptAnswer parseCredentialPromptAnswer(const std::string& bytes) {
  CredentialPromptAnswer answer;
  answer.outcome = CredentialPromptOutcome::Cancelled;
  static const std::string kOk("OK\0", 3);
  if (bytes.compare(0, kOk.size(), kOk) != 0) return answer;
  const std::size_t userEnd = bytes.find('\0', kOk.size());
  if (userEnd == std::string::npos) return answer;
  const std::size_t passwordEnd = bytes.find('\0', userEnd + 1);
  if (passwordEnd == std::string::npos || passwordEnd + 1 != bytes.size()) return answer;
  answer.outcome = CredentialPromptOutcome::Entered;
  answer.credentials.user = bytes.substr(kOk.size(), userEnd - kOk.size());
  answer.credentials.password = bytes.substr(userEnd + 1, passwordEnd - userEnd - 1);
  return answer;
}

CredentialPromptAnswer askForCredentials(const CredentialPrompt& prompt) {
  CredentialPromptAnswer answer;
  if (!guiDisplayAvailable()) {
    answer.outcome = CredentialPromptOutcome::NoDisplay;
    return answer;
  }
  // The program sees what the user types: only one that nobody else could have put there runs.
  if (prompt.program.empty() || checkFileTrust(prompt.program) != FileTrust::Trusted ||
      ::access(prompt.program.c_str(), X_OK) != 0)
    return answer;
  Pipe watch;   // the program reads end of file here once this process is gone
  Pipe result;  // the program writes its answer here
  if (!makePipe(watch) || !makePipe(result)) return answer;
  const pid_t pid = startChild({prompt.program.string()}, {{watch.read.get(), 0}, {result.write.get(), 3}},
                               ProgramLookup::ExactPath);
  if (pid < 0) return answer;
  watch.read.reset();
  result.write.reset();
  // Six texts of at most 4 KiB fit the pipe's buffer: this write never waits.
  if (!writeToPipe(watch.write.get(), credentialPromptInput(prompt.texts))) {
    endProgram(pid);
    return answer;
  }

  std::string bytes;
  const Clock::time_point deadline = Clock::now() + prompt.timeLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      endProgram(pid);
      answer.outcome = CredentialPromptOutcome::TimedOut;
      return answer;
    }
    if (prompt.stop && prompt.stop()) {
      endProgram(pid);
      answer.outcome = CredentialPromptOutcome::Stopped;
      return answer;
    }
    pollfd wait{result.read.get(), POLLIN, 0};
    const int wait_ms = static_cast<int>(std::min(left, prompt.poll).count());
    const int ready = ::poll(&wait, 1, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[1024];
    const ssize_t got = ::read(result.read.get(), buffer, sizeof buffer);
    if (got > 0) {
      if (bytes.size() < 4096) bytes.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // end of file: the program has answered or ended
  }
  reap(pid);
  return parseCredentialPromptAnswer(bytes);
}

}  // namespace vesk::platform

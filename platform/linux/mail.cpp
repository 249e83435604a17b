#include <platform/mail.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "child_process.h"

namespace vesk::platform {

std::vector<std::string> mailProgramArguments(const Mail& mail) {
  std::vector<std::string> arguments = {"xdg-email", "--utf8"};
  if (!mail.subject.empty()) arguments.insert(arguments.end(), {"--subject", mail.subject});
  if (!mail.body.empty()) arguments.insert(arguments.end(), {"--body", mail.body});
  for (const std::string& path : mail.attachments) arguments.insert(arguments.end(), {"--attach", path});
  for (const std::string& address : mail.to) {
    // The opener takes anything starting with '-' as an option of its own.
    if (address.empty() || address.front() == '-') return {};
    arguments.push_back(address);
  }
  return arguments;
}

MailHandOff handToMailProgram(const Mail& mail, std::chrono::milliseconds grace,
                              const std::function<void()>& whileWaiting) {
  const std::vector<std::string> arguments = mailProgramArguments(mail);
  if (arguments.empty()) return MailHandOff::Refused;
  // The composer outlives the hand-off: it gets nothing of ours, not even a
  // pipe whose closing would end it.
  UniqueFd nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!nothing) return MailHandOff::Failed;
  // Always through the reporting shell: a host may collect children itself.
  WatchedChild opener =
      startWatchedChild(arguments, {{nothing.get(), 0}, {nothing.get(), 1}, {nothing.get(), 2}},
                        ProgramLookup::SearchPath, true);
  if (opener.pid < 0) return MailHandOff::Failed;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    int status = 0;
    const ChildState state = lookAtWatchedChild(opener, status);
    if (state == ChildState::Ended)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? MailHandOff::HandedOver : MailHandOff::Failed;
    // Its status went to someone else: no sign of a failure.
    if (state == ChildState::EndedUnseen) return MailHandOff::HandedOver;
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still open, as a composer stays until the user is done with it. Collected
  // when it ends; the shell's report is not needed any more.
  std::thread([pid = opener.pid, report = std::move(opener.report)]() mutable {
    report.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return MailHandOff::HandedOver;
}

}  // namespace vesk::platform

#include <platform/mail.h>

#include <platform/run_program.h>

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

bool handToMailProgram(const Mail& mail) {
  ProgramRun run;
  run.arguments = mailProgramArguments(mail);
  if (run.arguments.empty()) return false;
  run.timeLimit = std::chrono::seconds(30);
  return runProgram(run).succeeded();
}

}  // namespace vesk::platform

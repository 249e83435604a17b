#include <platform/ping.h>

#include <platform/run_program.h>

#include <cctype>

namespace vesk::platform {

bool pingOutputShowsReply(std::string_view output) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = 0; at + 3 <= output.size(); ++at) {
    if (lower(output[at]) != 't' || lower(output[at + 1]) != 't' || lower(output[at + 2]) != 'l') continue;
    if (at > 0 && isWordCharacter(output[at - 1])) continue;
    std::size_t after = at + 3;
    while (after < output.size() && std::isspace(static_cast<unsigned char>(output[after]))) ++after;
    if (after < output.size() && output[after] == '=') return true;
  }
  return false;
}

PingResult ping(const std::string& host, std::chrono::milliseconds timeLimit) {
  PingResult result;
  if (host.empty() || host.front() == '-') return result;
  ProgramRun run;
  run.arguments = {"ping", "-c", "2", "--", host};
  run.timeLimit = timeLimit;
  run.outputLimit = 64 * 1024;
  const ProgramResult ran = runProgram(run);
  result.output = ran.output;
  result.replied = ran.outcome != ProgramOutcome::NotStarted && pingOutputShowsReply(ran.output);
  return result;
}

}  // namespace vesk::platform

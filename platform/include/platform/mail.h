#pragma once
// Handing a mail to the user's mail program, which shows it for sending.

#include <string>
#include <vector>

namespace vesk::platform {

struct Mail {
  std::vector<std::string> to;           ///< addresses
  std::string subject;                   ///< UTF-8
  std::string body;                      ///< UTF-8
  std::vector<std::string> attachments;  ///< paths of files to attach
};

/// Opens the user's mail program with the mail filled in; the user sends it. Returns
/// false when no mail program could be opened, or when an address is empty or starts
/// with '-'. Blocks until the opener program has handed over (at most about 30
/// seconds); thread-safe.
bool handToMailProgram(const Mail& mail);

/// The opener program's argument list for `mail`, or nothing for an unusable address.
std::vector<std::string> mailProgramArguments(const Mail& mail);

}  // namespace vesk::platform

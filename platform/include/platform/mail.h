#pragma once
// Handing a mail to the user's mail program, which shows it for sending.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vesk::platform {

struct Mail {
  std::vector<std::string> to;           ///< addresses
  std::string subject;                   ///< UTF-8
  std::string body;                      ///< UTF-8
  std::vector<std::string> attachments;  ///< paths of files to attach
};

enum class MailHandOff {
  HandedOver,  ///< the opener ended well, or is still running: a composer it opened has the mail
  Failed,      ///< the opener is missing, could not start, or ended with a failure
  Refused,     ///< an address is empty or starts with '-'
};

/// Starts the opener with the mail filled in; the user sends it. Waits at most
/// `grace` for the opener to end, calling `whileWaiting` (when set) about every
/// 20 ms meanwhile. An opener that is still running after `grace` is taken to
/// have handed the mail over: the mail program may show its composer until the
/// user closes it. It is never ended, not even when this process ends, and
/// it is collected in the background. Its status is known also in a host
/// that ignores SIGCHLD. Thread-safe.
MailHandOff handToMailProgram(const Mail& mail, std::chrono::milliseconds grace,
                              const std::function<void()>& whileWaiting = {});

/// The opener program's argument list for `mail`, or nothing for an unusable address.
std::vector<std::string> mailProgramArguments(const Mail& mail);

}  // namespace vesk::platform

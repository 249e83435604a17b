#pragma once
// Asking a host for an echo with the system's ping program.

#include <chrono>
#include <string>
#include <string_view>

namespace vesk::platform {

struct PingResult {
  bool replied = false;  ///< at least one echo reply came back
  std::string output;    ///< what the ping program wrote to its standard output
};

/// Sends two echo requests to `host` (a name or a numeric address) with the system's
/// ping program and waits for it for at most `timeLimit`, after which it is killed.
/// A host that is empty or starts with '-' is not pinged (never replied). Blocks;
/// thread-safe.
PingResult ping(const std::string& host, std::chrono::milliseconds timeLimit = std::chrono::seconds(30));

/// The decision behind ping(): whether the ping program's output shows a reply,
/// that is a "ttl=" field (in any case, blanks allowed before '=').
bool pingOutputShowsReply(std::string_view output);

}  // namespace vesk::platform

#pragma once
// The proxy a proxy script chooses for a URL.

#include <platform/proxy_config.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

struct ProxyChoice {
  enum class Outcome {
    Direct,  ///< the script says to go straight to the server
    Proxy,   ///< `proxies` holds at least one entry
    Failed,  ///< no answer: see `failure`
  };
  enum class Failure {
    None,
    NoScript,          ///< the configuration names no script and does not ask to find one
    NotFetched,        ///< the script could not be had (unreachable, not found, not 200)
    TooLarge,          ///< the script exceeds the size limit
    EvaluationFailed,  ///< the script is malformed, throws, or answers nothing usable
    TimedOut,          ///< fetching and evaluating took longer than the time limit
    Stopped,           ///< the caller's `stop` said so
  };

  Outcome outcome = Outcome::Failed;
  Failure failure = Failure::NoScript;
  /// The proxies before the first DIRECT, each "host:port", in the script's order.
  std::vector<std::string> proxies;
};

/// Scripts larger than this are refused.
constexpr std::size_t kProxyScriptLimit = 1024 * 1024;

/// Asks the configuration's proxy script which proxy serves `url`: the script at
/// `config.scriptUrl` (http, https or file), else, when `config.autoDetect` is set,
/// the first script found at the network's well-known places (see
/// proxyScriptCandidates()). Scripts are fetched directly, never through a proxy.
/// The script runs in a child process, so that several threads may ask at once and a
/// script that loops is ended. Blocks for at most about `timeLimit` in all; when
/// `stop` is set it is asked along the way, and true ends the search within about a
/// second (Failure::Stopped).
ProxyChoice proxyForUrl(const std::string& url, const ProxyConfig& config,
                        std::chrono::milliseconds timeLimit = std::chrono::seconds(15),
                        const std::function<bool()>& stop = {});

/// Evaluates a proxy script's text for `url` in a child process that is killed after
/// `timeLimit`. Blocks; thread-safe.
ProxyChoice evaluateProxyScript(const std::string& script, const std::string& url,
                                std::chrono::milliseconds timeLimit = std::chrono::seconds(5),
                                const std::function<bool()>& stop = {});

// The decisions behind proxyForUrl().

/// A script's answer ("PROXY a:1; DIRECT", "DIRECT", "PROXY a:1; PROXY b:2") as a
/// choice: the proxies up to the first DIRECT; entries of other kinds are skipped;
/// an answer with neither proxy nor DIRECT fails.
ProxyChoice proxyChoiceFromAnswer(std::string_view answer);

/// The places to look for the network's proxy script, for a host in `domain`
/// ("dept.example.com"): http://wpad.dept.example.com/wpad.dat, then
/// http://wpad.example.com/wpad.dat (never below a two-label domain), then
/// http://wpad/wpad.dat.
std::vector<std::string> proxyScriptCandidates(std::string_view domain);

}  // namespace vesk::platform

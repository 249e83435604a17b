#pragma once
// The proxy of the upload and the user's credentials for it.

#include <platform/credential_prompt.h>
#include <platform/proxy_config.h>
#include <platform/proxy_for_url.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace meterly {

/// The proxy an upload goes through.
struct UploadProxy {
  std::string address;  ///< as libcurl's proxy option takes it, "host:port"
  /// Those the user's configuration names for it (inside a proxy variable, or
  /// the desktop's settings); empty for a proxy a script chose.
  vesk::platform::ProxyCredentials credentials;
};

/// The decision: the proxy script's first proxy when a script was asked and
/// named one with a port; else the user's static proxy when it has a port,
/// with the configuration's credentials; else none. `scriptChoice` is null
/// when the configuration names no script.
std::optional<UploadProxy> ChooseUploadProxy(const vesk::platform::ProxyConfig& config,
                                             const vesk::platform::ProxyChoice* scriptChoice);

/// The user's proxy for the upload, as libcurl's proxy option takes it: asks
/// the script (automatic detection or the configured script) for the probe
/// URL setting, then the static proxy. Blocks for the script at most ~15 s,
/// or until about a second after `stop` answers true.
std::optional<UploadProxy> DiscoverProxy(const std::function<bool()>& stop = {});

/// What showing the prompt needs of the library around it.
struct ProxyPromptHooks {
  std::function<void(bool shown)> hostCallback;  ///< the host's callback, may be empty
  std::function<bool()> shuttingDown;
  std::function<void(int level, const std::string& text)> log;
};

/// Shows the credential window for `proxy` in the texts of `locale`; returns
/// the credentials when OK was pressed with both a user name and a password.
/// Tells the host before and after. Ends after `timeLimit`, or within about a
/// second of shutdown.
std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(
    const std::string& proxy, std::string_view locale, const ProxyPromptHooks& hooks,
    const std::filesystem::path& program = vesk::platform::credentialPromptProgram(),
    std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

}  // namespace meterly

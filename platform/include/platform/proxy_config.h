#pragma once
// The user's proxy configuration: from the environment, else from the desktop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

/// A proxy user name and password. Deliberately has no printing: neither belongs in
/// a log or in any text shown to someone else.
struct ProxyCredentials {
  std::string user;
  std::string password;
  bool empty() const { return user.empty() && password.empty(); }
};

struct ProxyConfig {
  bool enabled = false;  ///< a manual proxy is set: `server`
  std::string server;    ///< "host:port", "host" or "[v6address]:port"; without scheme or credentials
  std::vector<std::string> bypass;  ///< hosts and domains reached directly, as the user wrote them
  std::string scriptUrl;            ///< URL of a proxy script; empty when none
  bool autoDetect = false;          ///< the proxy script is to be found on the network
  ProxyCredentials credentials;     ///< taken out of the proxy's address, never part of `server`
};

/// The current user's proxy configuration. The variables http_proxy, https_proxy,
/// no_proxy and auto_proxy (lower case first, then upper case) decide when any of
/// them is set; otherwise the desktop's proxy settings do, where the desktop has
/// them; otherwise there is no proxy. Blocks for at most a few seconds while the
/// desktop settings program runs; thread-safe.
///
/// A reading of the desktop settings is kept for the process and used again for
/// up to `kDesktopReadingLifetimeSeconds`, as long as none of the files and variables it
/// was made from (desktopSettingsSources()) has changed since: a change made in
/// the desktop's settings is seen at the next call, and a caller that asks many
/// times in a row starts the settings program once.
ProxyConfig readProxyConfig();

/// How long a reading of the desktop's proxy settings is used again at most.
inline constexpr int kDesktopReadingLifetimeSeconds = 30;

/// A one-line description for logs: mode, server, bypass list, script. Never the credentials.
std::string describeProxyConfig(const ProxyConfig& config);

// The decisions behind readProxyConfig(), each a plain function of its input.

/// Returns the value of an environment variable, or nothing when it is not set.
using VariableLookup = std::function<std::optional<std::string>(const char* name)>;

/// The configuration the proxy variables give, or nothing when none of them is set
/// to a non-empty text.
std::optional<ProxyConfig> proxyConfigFromVariables(const VariableLookup& lookup);

struct ProxyAddress {
  std::string server;  ///< "host:port" or "host"; empty when the text names no host
  ProxyCredentials credentials;
};

/// Splits a proxy variable's value ("http://user:pass@host:port/", "host:port", ...)
/// into server and credentials; percent escapes in the credentials are decoded.
ProxyAddress parseProxyAddress(std::string_view value);

/// The configuration in the output of the desktop settings program listing the
/// proxy schema recursively (one "schema key value" line per setting), or nothing
/// when the listing holds no proxy mode.
std::optional<ProxyConfig> proxyConfigFromDesktopListing(std::string_view listing);

struct DesktopSettingsSources {
  std::vector<std::string> variables;  ///< names of the variables that choose the files
  std::vector<std::string> files;      ///< compiled schemas, settings databases and profiles
};

/// What the desktop settings program's answer is made from, for the variables
/// `lookup` gives: the compiled schemas on the data paths, the user's settings
/// database and key file, the settings profiles and the system databases' folder,
/// and the variables that choose them or another back end.
DesktopSettingsSources desktopSettingsSources(const VariableLookup& lookup);

}  // namespace vesk::platform

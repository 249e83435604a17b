#pragma once
// What the wizard library finds out in the background as soon as it is loaded:
// whether the internet can be reached (a name look-up) and which proxy the
// user's configuration names. Two threads, started by a static initialiser of
// the library, write these values once; every thread may read them.

#include <platform/proxy_config.h>

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace vesk::enrolwise {

/// -1 while the start-up look-up runs; then 1 when the public probe host
/// resolved, 0 when it did not. Never waits. This is the answer of the
/// export that reports internet reachability.
int internetReachable();

/// -1 until the start-up proxy reading has finished; then 1 when a proxy was
/// found, 0 when not.
int proxyEnabled();
/// Host and port of that proxy; meaningful only once proxyEnabled() is 1.
QString proxyHost();
int proxyPort();
/// The credentials the user's configuration names for that proxy (inside a
/// proxy variable's address, or in the desktop's proxy settings); empty when
/// none. Never written to a log.
platform::ProxyCredentials proxyCredentials();

/// Returns once proxyEnabled() is 0 or more. Until then it processes the
/// calling thread's Qt events as they come, checking the value every 5 ms,
/// and sleeps in between (it does not keep a core busy). Without a Qt
/// application it only sleeps and checks. The proxy reading always finishes
/// (its script evaluation has a time limit).
void waitForSystemProxy();

struct SystemProxy {
  bool enabled = false;
  QString host;
  int port = 0;
  platform::ProxyCredentials credentials;  ///< a manual proxy's, from the configuration
};

/// The start-up proxy reading as a function of the configuration: a manual
/// proxy's server, else the proxy that the configuration's script chooses
/// for `probeUrl` (asked through `scriptAnswer`, which returns the proxies
/// before the first DIRECT, or nothing for a direct way or a failure).
SystemProxy systemProxyFrom(
    const platform::ProxyConfig& config, const std::string& probeUrl,
    const std::function<std::vector<std::string>(const std::string&, const platform::ProxyConfig&)>&
        scriptAnswer);

/// Reads the user's proxy configuration (blocking: it may run the desktop's
/// settings program and evaluate a proxy script).
SystemProxy discoverSystemProxy();

}  // namespace vesk::enrolwise

#include "network/StartupProbe.h"

#include "network/ProxyText.h"

#include <platform/module.h>
#include <platform/name_lookup.h>
#include <platform/proxy_config.h>
#include <platform/proxy_for_url.h>
#include <platform/settings.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace vesk::enrolwise {
namespace {

// Constant-initialised and trivially destructible: the threads may still run
// while the process ends and static objects are destroyed.
std::atomic<int> gInternetReachable{-1};
std::atomic<int> gProxyEnabled{-1};
std::atomic<int> gProxyPort{80};
// Written once, before gProxyEnabled is published; never freed, because the
// library stays loaded for the life of the process (see StartThreads).
std::atomic<const char16_t*> gProxyHost{nullptr};
// The same for the proxy's credentials, when the configuration names any.
std::atomic<const platform::ProxyCredentials*> gProxyCredentials{nullptr};

// Both threads catch everything: an exception leaving a thread would end the host.
void probeInternetByDns() {
  bool found = false;
  try {
    found =
        platform::lookUpName(platform::setting(platform::Setting::PROBE_HOST), platform::AddressFamily::IPv4)
            .found;
    if (found) {
      // Warms the resolver's cache for the service host; its outcome does not count.
      platform::lookUpName(platform::setting(platform::Setting::SERVICE_HOST), platform::AddressFamily::IPv4);
    }
  } catch (...) {
  }
  gInternetReachable.store(found ? 1 : 0, std::memory_order_release);
}

void proxyDiscoveryThread() {
  SystemProxy proxy;
  try {
    proxy = discoverSystemProxy();
    if (proxy.enabled && !proxy.host.isEmpty()) {
      const std::size_t length = static_cast<std::size_t>(proxy.host.size()) + 1;
      auto* copy = new char16_t[length];
      std::char_traits<char16_t>::copy(copy, reinterpret_cast<const char16_t*>(proxy.host.utf16()), length);
      gProxyHost.store(copy, std::memory_order_relaxed);
      if (!proxy.credentials.empty()) {
        gProxyCredentials.store(new platform::ProxyCredentials(proxy.credentials), std::memory_order_relaxed);
      }
    }
  } catch (...) {
    proxy = SystemProxy{};
  }
  gProxyPort.store(proxy.port, std::memory_order_relaxed);
  gProxyEnabled.store(proxy.enabled && !proxy.host.isEmpty() ? 1 : 0, std::memory_order_release);
}

/// The library's load-time work. The module is pinned first, so that a host
/// that unloads the library while the threads run never leaves them running
/// unmapped code, and ending the process never waits for them.
struct StartThreads {
  StartThreads() {
    platform::keepCurrentModuleLoaded();
    gProxyEnabled.store(-1, std::memory_order_relaxed);
    try {
      std::thread(probeInternetByDns).detach();
    } catch (...) {
      // No thread: reachability stays unknown (-1), which callers already handle.
    }
    bool started = true;
    try {
      std::thread(proxyDiscoveryThread).detach();
    } catch (...) {
      started = false;
    }
    // Without the thread nobody would end the waits for the proxy.
    if (!started) gProxyEnabled.store(0, std::memory_order_release);
  }
};
const StartThreads gStartThreads;

}  // namespace

int internetReachable() { return gInternetReachable.load(std::memory_order_acquire); }

int proxyEnabled() { return gProxyEnabled.load(std::memory_order_acquire); }

QString proxyHost() {
  if (proxyEnabled() < 0) return {};
  const char16_t* host = gProxyHost.load(std::memory_order_relaxed);
  return host ? QString::fromUtf16(host) : QString();
}

int proxyPort() { return proxyEnabled() < 0 ? 80 : gProxyPort.load(std::memory_order_relaxed); }

platform::ProxyCredentials proxyCredentials() {
  if (proxyEnabled() < 0) return {};
  const platform::ProxyCredentials* credentials = gProxyCredentials.load(std::memory_order_relaxed);
  return credentials ? *credentials : platform::ProxyCredentials{};
}

void waitForSystemProxy() {
  if (proxyEnabled() >= 0) return;
  constexpr int kSliceMs = 5;
  if (!QCoreApplication::instance()) {
    // No Qt events to keep flowing: only the flag to watch.
    while (proxyEnabled() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    return;
  }
  // processEvents() with a time limit returns at once when nothing is queued,
  // so looping on it keeps a core busy. An event loop sleeps until an event
  // comes or the 5 ms check is due.
  QEventLoop loop;
  QTimer check;
  check.setInterval(kSliceMs);
  QObject::connect(&check, &QTimer::timeout, &loop, [&loop] {
    if (proxyEnabled() >= 0) loop.quit();
  });
  check.start();
  while (proxyEnabled() < 0) {
    // A loop refuses to start (-1) while the host's loops are quitting:
    // then events are handled in passes with a sleep between them.
    if (loop.exec() < 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
  }
}

SystemProxy systemProxyFrom(
    const platform::ProxyConfig& config, const std::string& probeUrl,
    const std::function<std::vector<std::string>(const std::string&, const platform::ProxyConfig&)>&
        scriptAnswer) {
  SystemProxy proxy;
  QString entry;
  if (config.enabled) {
    entry = selectProxyEntry(QString::fromStdString(config.server));
    proxy.credentials = config.credentials;
  } else {
    // A configuration without a script URL counts as none, even when it asks
    // to find a script on the network.
    if (config.scriptUrl.empty()) return proxy;
    QStringList proxies;
    for (const std::string& one : scriptAnswer(probeUrl, config)) proxies << QString::fromStdString(one);
    entry = selectProxyEntry(proxies.join(QLatin1Char(';')));
  }
  const ProxyHostPort hostPort = startupHostAndPort(entry);
  if (!hostPort.found) return SystemProxy{};
  proxy.enabled = true;
  proxy.host = hostPort.host;
  proxy.port = hostPort.port;
  return proxy;
}

SystemProxy discoverSystemProxy() {
  const auto askScript = [](const std::string& url, const platform::ProxyConfig& config) {
    const platform::ProxyChoice choice = platform::proxyForUrl(url, config);
    return choice.outcome == platform::ProxyChoice::Outcome::Proxy ? choice.proxies
                                                                   : std::vector<std::string>{};
  };
  return systemProxyFrom(platform::readProxyConfig(), platform::setting(platform::Setting::PROXY_PROBE_URL),
                         askScript);
}

}  // namespace vesk::enrolwise

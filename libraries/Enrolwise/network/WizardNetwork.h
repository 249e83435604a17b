#pragma once
// The decisions of the wizard's reachability test, as plain functions.

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace vesk::enrolwise {

/// One network interface as the test sees it.
struct InterfaceState {
  QString hardwareAddress;
  int flags = 0;  ///< QNetworkInterface::InterfaceFlags
  bool valid = true;
};

/// Hardware address to flags; a later interface with the same address wins.
QHash<QString, int> interfaceTableOf(const std::vector<InterfaceState>& interfaces);
/// Valid, not loopback, up and running.
bool isActiveInterface(const InterfaceState& state);

/// The last test counts as stale 30 seconds after it began (or failed).
inline constexpr std::int64_t kRetestAfterMs = 30000;
/// Without a configured connect time-out the test waits this long.
inline constexpr int kDefaultConnectTimeoutMs = 45000;

/// Whether the test must run: the interfaces changed, or the last test found
/// no connection and is stale. `sinceLastTestMs` is negative when no test ran.
bool needsTest(bool interfacesChanged, bool offline, std::int64_t sinceLastTestMs);

}  // namespace vesk::enrolwise

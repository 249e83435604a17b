#pragma once
// The machine's IPv4 default gateways.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

/// The gateway addresses of the IPv4 default routes that are up, as dotted text
/// ("192.168.1.1"), one per interface and in the routing table's order, without
/// repeats. Empty when there is none or the table cannot be read. Reads the
/// kernel's routing table; does not block on the network; thread-safe.
std::vector<std::string> defaultGateways();

/// The decision behind defaultGateways(), from the text of the kernel's IPv4
/// routing table (the layout of /proc/net/route: a heading line, then one route a
/// line with destination, gateway, flags and mask in hexadecimal).
std::vector<std::string> defaultGatewaysFromRouteTable(std::string_view table);

}  // namespace vesk::platform

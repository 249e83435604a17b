#pragma once
// The machine's network interfaces: link-layer address and state, as the
// kernel reports them, without their IP addresses.

#include <string>
#include <vector>

namespace vesk::platform {

struct NetworkInterface {
  int index = 0;
  std::string name;
  /// Upper-case hexadecimal bytes joined by ":" ("0A:1B:..."); empty when the
  /// link has no address.
  std::string hardwareAddress;
  bool up = false;
  bool running = false;
  bool broadcast = false;
  bool loopback = false;
  bool pointToPoint = false;
  bool multicast = false;
};

/// Every interface of the process's network namespace, in the kernel's order.
/// Empty when the kernel cannot be asked. Keeps one kernel socket open for the
/// process's later calls, which are asked often; thread-safe; never blocks on
/// the network (at most one second on a kernel that does not answer).
std::vector<NetworkInterface> networkInterfaces();

}  // namespace vesk::platform

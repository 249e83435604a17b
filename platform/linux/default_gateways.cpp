/*
 * Lists the IPv4 default gateways by reading the kernel's route table as text. defaultGateways()
 * reads /proc/net/route whole and passes it to defaultGatewaysFromRouteTable(), which touches no
 * file and so works on any text of that layout. The result keeps the table's order; an unreadable
 * table and one without a default route both give an empty list.
 */
#include <platform/default_gateways.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vesk::platform {
namespace {

constexpr unsigned long kRouteUp = 0x1;
constexpr unsigned long kRouteGateway = 0x2;

// Takes one to eight hex digits of either case, without sign or prefix, so the result fits 32
// bits: "0003" gives 3. `value` means something only when this returns true.
bool parseHex(const std::string& text, unsigned long& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return true;
}

/// The kernel writes each address as the 32-bit number whose bytes in memory are the
/// address in network order, so the bytes go back into memory the same way.
std::string dotted(unsigned long value) {
  in_addr address{};
  // On a little-endian machine 0101A8C0 lies in memory as the bytes C0 A8 01 01, which reads
  // 192.168.1.1.
  address.s_addr = static_cast<std::uint32_t>(value);
  char text[INET_ADDRSTRLEN];
  return ::inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}

}  // namespace

std::vector<std::string> defaultGatewaysFromRouteTable(std::string_view table) {
  std::vector<std::string> gateways;
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string interface, destination, gateway, flags, refCount, use, metric, mask;
    // A blank or short row fails here and is skipped; columns after the mask are ignored.
    if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
      continue;
    unsigned long destinationValue, gatewayValue, flagsValue, maskValue;
    if (!parseHex(destination, destinationValue) || !parseHex(gateway, gatewayValue) ||
        !parseHex(flags, flagsValue) || !parseHex(mask, maskValue)) {
      continue;
    }
    const bool isDefault = destinationValue == 0 && maskValue == 0;
    const bool usable = (flagsValue & kRouteUp) && (flagsValue & kRouteGateway) && gatewayValue != 0;
    if (!isDefault || !usable) continue;
    const std::string text = dotted(gatewayValue);
    // Two default routes through one gateway, say on two interfaces, give one entry.
    if (!text.empty() && std::find(gateways.begin(), gateways.end(), text) == gateways.end()) {
      gateways.push_back(text);
    }
  }
  return gateways;
}

std::vector<std::string> defaultGateways() {
  std::ifstream file("/proc/net/route");
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return defaultGatewaysFromRouteTable(text.str());
}

}  // namespace vesk::platform

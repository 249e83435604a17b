// The interface list against what the kernel answers for each interface by
// its name (the interface ioctls), before and after the bench's interface goes
// down.
#include <platform/network_interfaces.h>

#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace vesk::platform {
namespace {

std::map<std::string, NetworkInterface> byName() {
  std::map<std::string, NetworkInterface> interfaces;
  for (const NetworkInterface& interface : networkInterfaces()) interfaces[interface.name] = interface;
  return interfaces;
}

TEST(NetworkInterfaces, EveryInterfaceWithItsAddressAndStateAsTheKernelAnswersForIt) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(probe, 0);
  for (int call = 0; call < 2; ++call) {  // the second call asks over the kept socket
    const auto interfaces = byName();
    struct if_nameindex* names = if_nameindex();
    ASSERT_NE(names, nullptr);
    std::size_t listed = 0;
    for (const struct if_nameindex* n = names; n->if_index != 0; ++n, ++listed) {
      const auto found = interfaces.find(n->if_name);
      ASSERT_NE(found, interfaces.end()) << n->if_name;
      const NetworkInterface& interface = found->second;
      EXPECT_EQ(interface.index, static_cast<int>(n->if_index)) << n->if_name;
      ifreq request{};
      std::strncpy(request.ifr_name, n->if_name, IFNAMSIZ - 1);
      ASSERT_EQ(::ioctl(probe, SIOCGIFHWADDR, &request), 0) << n->if_name;
      const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
      char address[18];
      std::snprintf(address, sizeof(address), "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2],
                    bytes[3], bytes[4], bytes[5]);
      EXPECT_EQ(interface.hardwareAddress, address) << n->if_name;
      ASSERT_EQ(::ioctl(probe, SIOCGIFFLAGS, &request), 0) << n->if_name;
      const unsigned flags = static_cast<unsigned short>(request.ifr_flags);
      EXPECT_EQ(interface.up, (flags & IFF_UP) != 0) << n->if_name;
      EXPECT_EQ(interface.running, (flags & IFF_RUNNING) != 0) << n->if_name;
      EXPECT_EQ(interface.broadcast, (flags & IFF_BROADCAST) != 0) << n->if_name;
      EXPECT_EQ(interface.loopback, (flags & IFF_LOOPBACK) != 0) << n->if_name;
      EXPECT_EQ(interface.pointToPoint, (flags & IFF_POINTOPOINT) != 0) << n->if_name;
      EXPECT_EQ(interface.multicast, (flags & IFF_MULTICAST) != 0) << n->if_name;
    }
    if_freenameindex(names);
    EXPECT_EQ(interfaces.size(), listed);
  }
  ::close(probe);

  const char* bench = std::getenv("VESK_TEST_IFACE");
  ASSERT_NE(bench, nullptr);
  const auto state = [bench] {
    const NetworkInterface interface = byName().at(bench);
    return std::make_pair(interface.up, interface.running);
  };
  EXPECT_EQ(state(), std::make_pair(true, true));
  // The kernel settles the running state a moment after the change.
  testbench::setInterfaceUp(false);
  EXPECT_TRUE(testbench::waitUntil([&] { return state() == std::make_pair(false, false); },
                                   testbench::Milliseconds(5000)));
  testbench::setInterfaceUp(true);
  EXPECT_TRUE(testbench::waitUntil([&] { return state() == std::make_pair(true, true); },
                                   testbench::Milliseconds(5000)));
}

}  // namespace
}  // namespace vesk::platform

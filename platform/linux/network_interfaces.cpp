#include <platform/network_interfaces.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <mutex>

#include "unique_fd.h"

namespace vesk::platform {
namespace {

std::string hexAddress(const unsigned char* bytes, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (i) text += ':';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return text;
}

NetworkInterface interfaceFrom(const nlmsghdr& header) {
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(&header));
  NetworkInterface interface;
  interface.index = info->ifi_index;
  const unsigned flags = info->ifi_flags;
  interface.up = flags & IFF_UP;
  interface.running = flags & IFF_RUNNING;
  interface.broadcast = flags & IFF_BROADCAST;
  interface.loopback = flags & IFF_LOOPBACK;
  interface.pointToPoint = flags & IFF_POINTOPOINT;
  interface.multicast = flags & IFF_MULTICAST;
  int length = static_cast<int>(IFLA_PAYLOAD(&header));
  for (const rtattr* attribute = IFLA_RTA(info); RTA_OK(attribute, length);
       attribute = RTA_NEXT(attribute, length)) {
    const auto* data = static_cast<const unsigned char*>(RTA_DATA(attribute));
    const std::size_t size = RTA_PAYLOAD(attribute);
    if (attribute->rta_type == IFLA_IFNAME) {
      std::size_t end = 0;
      while (end < size && data[end]) ++end;
      interface.name.assign(reinterpret_cast<const char*>(data), end);
    } else if (attribute->rta_type == IFLA_ADDRESS) {
      interface.hardwareAddress = hexAddress(data, size);
    }
  }
  return interface;
}

UniqueFd openRouteSocket() {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!fd) return fd;
  const timeval limit{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  return fd;
}

// One dump of the link table over `fd`; false when the socket failed. The
// caller holds the lock that guards the buffer.
bool askLinks(int fd, unsigned sequence, std::vector<NetworkInterface>& out) {
  struct {
    nlmsghdr header;
    ifinfomsg info;
  } request{};
  request.header.nlmsg_len = sizeof(request);
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = sequence;
  request.info.ifi_family = AF_UNSPEC;
  if (::send(fd, &request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request))) return false;
  alignas(nlmsghdr) static char buffer[64 * 1024];
  for (;;) {
    ssize_t received = ::recv(fd, buffer, sizeof(buffer), 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return false;
    int length = static_cast<int>(received);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
      // What an earlier, abandoned dump left in the socket is not this one's.
      if (header->nlmsg_seq != sequence) continue;
      if (header->nlmsg_type == NLMSG_DONE) return true;
      if (header->nlmsg_type == NLMSG_ERROR) return false;
      if (header->nlmsg_type == RTM_NEWLINK) out.push_back(interfaceFrom(*header));
    }
  }
}

}  // namespace

std::vector<NetworkInterface> networkInterfaces() {
  static std::mutex mutex;
  static UniqueFd socket;
  static unsigned sequence = 0;
  std::lock_guard<std::mutex> lock(mutex);
  // A socket that failed is replaced once; a fresh one that fails gives up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!socket) socket = openRouteSocket();
    if (!socket) return {};
    std::vector<NetworkInterface> interfaces;
    if (askLinks(socket.get(), ++sequence, interfaces)) return interfaces;
    socket.reset();
  }
  return {};
}

}  // namespace vesk::platform

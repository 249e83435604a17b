#include <platform/name_lookup.h>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace vesk::platform {
namespace {

struct FreeAddresses {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

int familyCode(AddressFamily family) {
  switch (family) {
    case AddressFamily::IPv4:
      return AF_INET;
    case AddressFamily::IPv6:
      return AF_INET6;
    case AddressFamily::Any:
      break;
  }
  return AF_UNSPEC;
}

}  // namespace

NameLookup lookUpName(const std::string& name, AddressFamily family) {
  NameLookup lookup;
  if (name.empty()) return lookup;
  addrinfo hints{};
  hints.ai_family = familyCode(family);
  hints.ai_socktype = SOCK_STREAM;  // one entry per address rather than one per socket type
  addrinfo* raw = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &raw) != 0) return lookup;
  const std::unique_ptr<addrinfo, FreeAddresses> list(raw);
  for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) !=
        0) {
      continue;
    }
    if (std::find(lookup.addresses.begin(), lookup.addresses.end(), text) == lookup.addresses.end()) {
      lookup.addresses.emplace_back(text);
    }
  }
  lookup.found = !lookup.addresses.empty();
  return lookup;
}

}  // namespace vesk::platform

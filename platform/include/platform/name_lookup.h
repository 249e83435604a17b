#pragma once
// Looking up the addresses of a host name.

#include <string>
#include <vector>

namespace vesk::platform {

enum class AddressFamily { Any, IPv4, IPv6 };

struct NameLookup {
  bool found = false;  ///< the name has at least one address
  std::vector<std::string>
      addresses;  ///< numeric texts ("192.0.2.1", "2001:db8::1"), in the resolver's order
};

/// Resolves `name` through the system resolver (hosts file, DNS). A numeric address
/// resolves to itself. Blocks for as long as the resolver takes; thread-safe.
NameLookup lookUpName(const std::string& name, AddressFamily family = AddressFamily::Any);

}  // namespace vesk::platform

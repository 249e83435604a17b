#include <platform/identity.h>

#include <platform/atomic_file.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vesk::platform {
namespace {

/// The password database's entry of the real user, copied out.
struct Account {
  std::string login;
  std::string gecos;
};

Account account() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[8192];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
  return {found->pw_name ? found->pw_name : "", found->pw_gecos ? found->pw_gecos : ""};
}

std::string nodeName() {
  struct utsname names {};
  if (uname(&names) != 0) return {};
  return names.nodename;
}

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

}  // namespace

std::string loginName() {
  if (std::string login = account().login; !login.empty()) return login;
  for (const char* variable : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return {};
}

std::string userFullName() {
  const std::string gecos = account().gecos;
  return gecos.substr(0, gecos.find(','));
}

std::string computerName() {
  const std::string node = nodeName();
  return node.substr(0, node.find('.'));
}

std::string domainFrom(std::string_view qualifiedHostName, std::string_view nisDomain) {
  if (auto dot = qualifiedHostName.find('.');
      dot != std::string_view::npos && dot + 1 < qualifiedHostName.size()) {
    std::string_view domain = qualifiedHostName.substr(dot + 1);
    if (domain != "localdomain" && domain != "local") return std::string(domain);
  }
  if (nisDomain.empty() || nisDomain == "(none)") return {};
  return std::string(nisDomain);
}

std::string qualifiedNameFromHosts(std::string_view hostsText, std::string_view host) {
  std::istringstream lines{std::string(hostsText)};
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string address, canonical, alias;
    if (!(fields >> address >> canonical)) continue;
    bool names = canonical == host;
    while (!names && fields >> alias) names = alias == host;
    if (names) return canonical.find('.') != std::string::npos ? canonical : std::string(host);
  }
  return std::string(host);
}

std::string domainName() {
  const std::string node = nodeName();
  // The hosts file answers locally; asking the resolver could reach the network.
  std::string qualified = node;
  if (node.find('.') == std::string::npos) {
    if (auto hosts = readFile("/etc/hosts", 1 << 20)) qualified = qualifiedNameFromHosts(*hosts, node);
  }
  char nis[256] = {};
  if (getdomainname(nis, sizeof nis - 1) != 0) nis[0] = '\0';
  return domainFrom(qualified, nis);
}

std::string qualifiedUserName() {
  std::string login = loginName();
  if (login.empty()) return {};
  std::string prefix = domainName();
  if (prefix.empty()) prefix = computerName();
  return prefix + "\\" + login;
}

std::string installationId() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (auto content = readFile(file, 4096)) {
      std::string id = trimmed(*content);
      if (id.size() == 32) return id;
    }
  }
  return {};
}

std::uint32_t systemVolumeSerial() {
  struct statvfs info {};
  if (statvfs("/", &info) != 0) return 0;
  return static_cast<std::uint32_t>(info.f_fsid);
}

long processId() { return static_cast<long>(getpid()); }

long parentProcessIdFromStat(std::string_view statText) {
  // "pid (command) state ppid ...": the command may contain ") ", so the
  // fields start after the last ")".
  const auto close = statText.rfind(')');
  if (close == std::string_view::npos) return -1;
  std::string rest(statText.substr(close + 1));
  char state = 0;
  long parent = -1;
  if (std::sscanf(rest.c_str(), " %c %ld", &state, &parent) != 2) return -1;
  return parent;
}

long parentProcessId(long pid) {
  if (pid <= 0) return -1;
  auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  return stat ? parentProcessIdFromStat(*stat) : -1;
}

}  // namespace vesk::platform

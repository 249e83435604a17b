#include <platform/proxy_config.h>

#include <platform/file_facts.h>
#include <platform/run_program.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "text_values.h"

namespace vesk::platform {
namespace {

std::optional<std::string> firstSet(const VariableLookup& lookup, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::optional<std::string> value = lookup(name);
    if (value && !trimmed(*value).empty()) return std::string(trimmed(*value));
  }
  return std::nullopt;
}

std::vector<std::string> splitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = trimmed(text.substr(start, end - start));
    if (!item.empty()) items.emplace_back(item);
    start = end + 1;
  }
  return items;
}

std::vector<std::string> splitPath(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The variables and the facts of the files a desktop reading was made from.
std::string desktopFingerprint() {
  const VariableLookup environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const DesktopSettingsSources sources = desktopSettingsSources(environment);
  std::string text;
  for (const std::string& name : sources.variables)
    text += name + "=" + environmentValue(name.c_str()) + "\n";
  for (const std::string& path : sources.files) {
    text += path;
    if (const std::optional<FileFacts> facts = fileFacts(path.c_str()))
      text += " " + std::to_string(facts->size) + " " + std::to_string(facts->modified) + "." +
              std::to_string(facts->modifiedNs);
    text += "\n";
  }
  return text;
}

ProxyConfig readDesktopProxyConfig() {
  ProgramRun run;
  run.arguments = {"gsettings", "list-recursively", "org.gnome.system.proxy"};
  run.timeLimit = std::chrono::seconds(5);
  run.outputLimit = 256 * 1024;
  const ProgramResult listed = runProgram(run);
  // A failed listing does not parse; a host that ignores SIGCHLD loses only the status.
  if (!listed.endedWithoutFailure()) return {};
  return proxyConfigFromDesktopListing(listed.output).value_or(ProxyConfig{});
}

}  // namespace

DesktopSettingsSources desktopSettingsSources(const VariableLookup& lookup) {
  DesktopSettingsSources sources;
  sources.variables = {"GSETTINGS_BACKEND", "GSETTINGS_SCHEMA_DIR",
                       "GIO_MODULE_DIR",    "GIO_EXTRA_MODULES",
                       "DCONF_PROFILE",     "HOME",
                       "XDG_DATA_HOME",     "XDG_DATA_DIRS",
                       "XDG_CONFIG_HOME",   "PATH"};
  const auto value = [&](const char* name) {
    std::optional<std::string> found = lookup(name);
    return found ? *found : std::string();
  };
  const std::string home = value("HOME");
  std::string dataHome = value("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
  std::string configHome = value("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home + "/.config";
  std::vector<std::string> dataDirs = splitPath(value("XDG_DATA_DIRS"));
  if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};

  std::vector<std::string>& files = sources.files;
  for (const std::string& folder : splitPath(value("GSETTINGS_SCHEMA_DIR")))
    files.push_back(folder + "/gschemas.compiled");
  if (!dataHome.empty()) files.push_back(dataHome + "/glib-2.0/schemas/gschemas.compiled");
  for (const std::string& folder : dataDirs) files.push_back(folder + "/glib-2.0/schemas/gschemas.compiled");
  if (!configHome.empty()) {
    files.push_back(configHome + "/dconf/user");
    files.push_back(configHome + "/glib-2.0/settings/keyfile");
  }
  std::string profile = value("DCONF_PROFILE");
  if (profile.empty()) profile = "user";
  if (profile.front() == '/') {
    files.push_back(profile);
  } else {
    files.push_back("/etc/dconf/profile/" + profile);
    for (const std::string& folder : dataDirs) files.push_back(folder + "/dconf/profile/" + profile);
  }
  // The system databases are replaced by renaming, which changes their folder.
  files.push_back("/etc/dconf/db");
  return sources;
}

ProxyAddress parseProxyAddress(std::string_view value) {
  ProxyAddress address;
  std::string_view rest = trimmed(value);
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
    rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = rest.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    address.credentials.user = percentDecoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos)
      address.credentials.password = percentDecoded(userInfo.substr(colon + 1));
    rest.remove_prefix(at + 1);
  }
  // A server without a host ("http://:8080") is no server.
  if (!rest.empty() && rest.front() != ':') address.server = std::string(rest);
  return address;
}

std::optional<ProxyConfig> proxyConfigFromVariables(const VariableLookup& lookup) {
  const std::optional<std::string> http = firstSet(lookup, {"http_proxy", "HTTP_PROXY"});
  const std::optional<std::string> https = firstSet(lookup, {"https_proxy", "HTTPS_PROXY"});
  const std::optional<std::string> bypass = firstSet(lookup, {"no_proxy", "NO_PROXY"});
  const std::optional<std::string> script = firstSet(lookup, {"auto_proxy", "AUTO_PROXY"});
  if (!http && !https && !bypass && !script) return std::nullopt;

  ProxyConfig config;
  if (http || https) {
    ProxyAddress address = parseProxyAddress(http ? *http : *https);
    config.server = std::move(address.server);
    config.credentials = std::move(address.credentials);
    config.enabled = !config.server.empty();
  }
  if (bypass) config.bypass = splitList(*bypass);
  if (script) config.scriptUrl = *script;
  return config;
}

std::optional<ProxyConfig> proxyConfigFromDesktopListing(std::string_view listing) {
  // "org.gnome.system.proxy.http port 8080" -> values["http.port"] = "8080"
  std::map<std::string, std::string> values;
  std::istringstream lines{std::string(listing)};
  std::string line;
  const std::string root = "org.gnome.system.proxy";
  while (std::getline(lines, line)) {
    const std::size_t firstBlank = line.find(' ');
    const std::size_t secondBlank = line.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos) continue;
    std::string schema = line.substr(0, firstBlank);
    if (schema.compare(0, root.size(), root) != 0) continue;
    schema.erase(0, root.size());
    if (!schema.empty() && schema.front() == '.') schema.erase(0, 1);
    const std::string key = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    values[schema.empty() ? key : schema + "." + key] = line.substr(secondBlank + 1);
  }
  const auto text = [&](const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : settingsText(found->second).value_or("");
  };
  const auto number = [&](const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? 0L : settingsNumber(found->second).value_or(0);
  };
  if (values.find("mode") == values.end()) return std::nullopt;

  ProxyConfig config;
  const std::string mode = text("mode");
  if (mode == "manual") {
    for (const char* scheme : {"http", "https"}) {
      const std::string host = text(std::string(scheme) + ".host");
      if (host.empty()) continue;
      const long port = number(std::string(scheme) + ".port");
      config.server = port > 0 ? host + ":" + std::to_string(port) : host;
      break;
    }
    config.enabled = !config.server.empty();
    if (config.enabled && values["http.use-authentication"] == "true") {
      config.credentials.user = text("http.authentication-user");
      config.credentials.password = text("http.authentication-password");
    }
    const auto ignore = values.find("ignore-hosts");
    if (ignore != values.end()) config.bypass = settingsTextList(ignore->second);
  } else if (mode == "auto") {
    config.scriptUrl = text("autoconfig-url");
    config.autoDetect = config.scriptUrl.empty();
  }
  return config;
}

ProxyConfig readProxyConfig() {
  const VariableLookup environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  if (std::optional<ProxyConfig> fromVariables = proxyConfigFromVariables(environment)) return *fromVariables;

  // Starting the settings program costs milliseconds, and callers such as the
  // wizard ask at every run; callers at the same moment share one start.
  struct Kept {
    bool valid = false;
    std::string fingerprint;
    std::chrono::steady_clock::time_point at;
    ProxyConfig config;
  };
  // Never destroyed: a thread of the host may still ask while the process ends.
  static std::mutex& lock = *new std::mutex;
  static Kept& kept = *new Kept;
  const std::lock_guard<std::mutex> guard(lock);
  const std::string fingerprint = desktopFingerprint();
  const auto now = std::chrono::steady_clock::now();
  if (kept.valid && kept.fingerprint == fingerprint &&
      now - kept.at < std::chrono::seconds(kDesktopReadingLifetimeSeconds))
    return kept.config;
  kept.config = readDesktopProxyConfig();
  // Sources that changed while the program ran give a reading that is not kept.
  kept.valid = desktopFingerprint() == fingerprint;
  kept.fingerprint = fingerprint;
  kept.at = now;
  return kept.config;
}

std::string describeProxyConfig(const ProxyConfig& config) {
  std::string text;
  if (config.enabled) {
    text = "manual proxy " + config.server;
  } else if (!config.scriptUrl.empty()) {
    text = "proxy script " + config.scriptUrl;
  } else if (config.autoDetect) {
    text = "proxy script found on the network";
  } else {
    text = "no proxy";
  }
  if (!config.credentials.empty()) text += ", with credentials";
  if (!config.bypass.empty()) {
    text += ", direct for";
    for (const std::string& host : config.bypass) text += " " + host;
  }
  return text;
}

}  // namespace vesk::platform

#include <platform/proxy_config.h>

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "temp_folder.h"

namespace vesk::platform {
namespace {

VariableLookup variables(std::map<std::string, std::string> set) {
  return [set](const char* name) -> std::optional<std::string> {
    const auto found = set.find(name);
    return found == set.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

TEST(ProxyAddress, SplitsServerFromCredentials) {
  struct Case {
    const char* value;
    const char* server;
    const char* user;
    const char* password;
  } cases[] = {
      {"http://proxy.example:3128/", "proxy.example:3128", "", ""},
      {"proxy.example:3128", "proxy.example:3128", "", ""},
      {"proxy.example", "proxy.example", "", ""},
      {" http://[fe80::1]:8080 ", "[fe80::1]:8080", "", ""},
      {"http://user:secret@proxy:3128", "proxy:3128", "user", "secret"},
      {"http://us%40er:p%3Aa%25ss@proxy:3128/", "proxy:3128", "us@er", "p:a%ss"},
      {"http://user:pa@ss@proxy:8080", "proxy:8080", "user", "pa@ss"},
      {"http://onlyuser@proxy:8080", "proxy:8080", "onlyuser", ""},
      {"http://user:pw@:8080", "", "user", "pw"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const ProxyAddress address = parseProxyAddress(c.value);
    EXPECT_EQ(address.server, c.server) << c.value;
    EXPECT_EQ(address.credentials.user, c.user) << c.value;
    EXPECT_EQ(address.credentials.password, c.password) << c.value;
  }
}

TEST(ProxyVariables, DecideWhenAnyIsSet) {
  EXPECT_FALSE(proxyConfigFromVariables(variables({})).has_value());
  EXPECT_FALSE(proxyConfigFromVariables(variables({{"http_proxy", " "}})).has_value());

  const ProxyConfig lower =
      *proxyConfigFromVariables(variables({{"http_proxy", "http://a:1"},
                                           {"HTTP_PROXY", "http://b:2"},
                                           {"no_proxy", "localhost, .corp,,10.0.0.0/8"}}));
  EXPECT_TRUE(lower.enabled);
  EXPECT_EQ(lower.server, "a:1");
  EXPECT_EQ(lower.bypass, (std::vector<std::string>{"localhost", ".corp", "10.0.0.0/8"}));

  const ProxyConfig upper = *proxyConfigFromVariables(variables({{"HTTPS_PROXY", "https://c:3"}}));
  EXPECT_EQ(upper.server, "c:3");

  const ProxyConfig script =
      *proxyConfigFromVariables(variables({{"auto_proxy", "http://wpad.corp/proxy.pac"}}));
  EXPECT_FALSE(script.enabled);
  EXPECT_EQ(script.scriptUrl, "http://wpad.corp/proxy.pac");
  EXPECT_FALSE(script.autoDetect);
}

TEST(ProxyVariables, CredentialsNeverReachTheServerTextOrTheDescription) {
  const ProxyConfig config =
      *proxyConfigFromVariables(variables({{"http_proxy", "http://alice:s3cr%25et@proxy.corp:3128"}}));
  EXPECT_EQ(config.credentials.user, "alice");
  EXPECT_EQ(config.credentials.password, "s3cr%et");
  const std::string description = describeProxyConfig(config);
  for (const std::string& text : {config.server, description}) {
    EXPECT_EQ(text.find("alice"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
  }
  EXPECT_EQ(description, "manual proxy proxy.corp:3128, with credentials");
}

TEST(DesktopProxySettings, ListingGivesModeServerBypassAndScript) {
  const std::string manual =
      "org.gnome.system.proxy autoconfig-url ''\n"
      "org.gnome.system.proxy ignore-hosts ['localhost', '127.0.0.0/8', '::1', '*.corp']\n"
      "org.gnome.system.proxy mode 'manual'\n"
      "org.gnome.system.proxy use-same-proxy true\n"
      "org.gnome.system.proxy.http authentication-password 'it\\'s'\n"
      "org.gnome.system.proxy.http authentication-user 'bob'\n"
      "org.gnome.system.proxy.http enabled false\n"
      "org.gnome.system.proxy.http host 'proxy.corp'\n"
      "org.gnome.system.proxy.http port 8080\n"
      "org.gnome.system.proxy.http use-authentication true\n"
      "org.gnome.system.proxy.https host ''\n"
      "org.gnome.system.proxy.https port 0\n";
  const ProxyConfig config = *proxyConfigFromDesktopListing(manual);
  EXPECT_TRUE(config.enabled);
  EXPECT_EQ(config.server, "proxy.corp:8080");
  EXPECT_EQ(config.bypass, (std::vector<std::string>{"localhost", "127.0.0.0/8", "::1", "*.corp"}));
  EXPECT_EQ(config.credentials.user, "bob");
  EXPECT_EQ(config.credentials.password, "it's");

  struct Case {
    const char* listing;
    bool enabled;
    const char* server;
    const char* scriptUrl;
    bool autoDetect;
  } cases[] = {
      {"org.gnome.system.proxy mode 'none'\norg.gnome.system.proxy.http host 'p'\n", false, "", "", false},
      {"org.gnome.system.proxy mode 'auto'\norg.gnome.system.proxy autoconfig-url 'http://x/p.pac'\n", false,
       "", "http://x/p.pac", false},
      {"org.gnome.system.proxy mode 'auto'\norg.gnome.system.proxy autoconfig-url ''\n", false, "", "", true},
      {"org.gnome.system.proxy mode 'manual'\norg.gnome.system.proxy.https host 's'\n"
       "org.gnome.system.proxy.https port uint32 443\n",
       true, "s:443", "", false},
      {"org.gnome.system.proxy mode 'manual'\norg.gnome.system.proxy.http host ''\n", false, "", "", false},
  };
  for (const Case& c : cases) {
    const ProxyConfig got = *proxyConfigFromDesktopListing(c.listing);
    EXPECT_EQ(got.enabled, c.enabled) << c.listing;
    EXPECT_EQ(got.server, c.server) << c.listing;
    EXPECT_EQ(got.scriptUrl, c.scriptUrl) << c.listing;
    EXPECT_EQ(got.autoDetect, c.autoDetect) << c.listing;
    EXPECT_TRUE(got.credentials.empty()) << c.listing;
  }
  EXPECT_FALSE(proxyConfigFromDesktopListing("No such schema “org.gnome.system.proxy”\n").has_value());
}

TEST(DesktopProxySettings, SourcesFollowTheVariables) {
  struct Case {
    std::map<std::string, std::string> set;
    std::vector<std::string> present, absent;
  } cases[] = {
      {{{"HOME", "/h"}},
       {"/h/.config/dconf/user", "/h/.config/glib-2.0/settings/keyfile",
        "/h/.local/share/glib-2.0/schemas/gschemas.compiled", "/usr/share/glib-2.0/schemas/gschemas.compiled",
        "/usr/local/share/glib-2.0/schemas/gschemas.compiled", "/etc/dconf/profile/user", "/etc/dconf/db"},
       {}},
      {{{"HOME", "/h"},
        {"XDG_CONFIG_HOME", "/c"},
        {"XDG_DATA_HOME", "/d"},
        {"XDG_DATA_DIRS", "/x:/y/"},
        {"GSETTINGS_SCHEMA_DIR", "/s"},
        {"DCONF_PROFILE", "/p/mine"}},
       {"/c/dconf/user", "/d/glib-2.0/schemas/gschemas.compiled", "/x/glib-2.0/schemas/gschemas.compiled",
        "/y//glib-2.0/schemas/gschemas.compiled", "/s/gschemas.compiled", "/p/mine"},
       {"/h/.config/dconf/user", "/usr/share/glib-2.0/schemas/gschemas.compiled", "/etc/dconf/profile/user"}},
      {{{"HOME", "/h"}, {"DCONF_PROFILE", "work"}},
       {"/etc/dconf/profile/work", "/usr/share/dconf/profile/work"},
       {"/etc/dconf/profile/user"}},
  };
  for (const Case& c : cases) {
    const DesktopSettingsSources sources = desktopSettingsSources(variables(c.set));
    const auto has = [&](const std::string& path) {
      return std::find(sources.files.begin(), sources.files.end(), path) != sources.files.end();
    };
    for (const std::string& path : c.present) EXPECT_TRUE(has(path)) << path;
    for (const std::string& path : c.absent) EXPECT_FALSE(has(path)) << path;
    for (const char* name : {"GSETTINGS_BACKEND", "DCONF_PROFILE", "XDG_CONFIG_HOME", "PATH"})
      EXPECT_NE(std::find(sources.variables.begin(), sources.variables.end(), name), sources.variables.end())
          << name;
  }
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DesktopProxySettings, AreReadInAHostThatIgnoresChildSignals) {
  const test::TempFolder folder;
  const std::filesystem::path bin = folder.path() / "bin";
  writeText(bin / "gsettings",
            "#!/bin/sh\necho \"org.gnome.system.proxy mode 'manual'\"\n"
            "echo \"org.gnome.system.proxy.http host 'desk.corp'\"\n"
            "echo 'org.gnome.system.proxy.http port 3128'\n");
  std::filesystem::permissions(bin / "gsettings", std::filesystem::perms::owner_all);
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  void (*previous)(int) = std::signal(SIGCHLD, SIG_IGN);
  const ProxyConfig config = readProxyConfig();
  std::signal(SIGCHLD, previous);
  EXPECT_EQ(config.server, "desk.corp:3128");
}

TEST(DesktopProxySettings, AReadingIsUsedAgainUntilTheUsersSettingsChange) {
  // A stand-in settings program that counts its starts and lists what the
  // test wrote for it.
  const test::TempFolder folder;
  const std::filesystem::path bin = folder.path() / "bin";
  const std::filesystem::path listing = folder.path() / "listing";
  const std::filesystem::path starts = folder.path() / "starts";
  writeText(bin / "gsettings",
            "#!/bin/sh\necho started >> '" + starts.string() + "'\ncat '" + listing.string() + "'\n");
  std::filesystem::permissions(bin / "gsettings", std::filesystem::perms::owner_all);
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  const std::filesystem::path config = folder.path() / "config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const auto manual = [](const char* host) {
    return std::string("org.gnome.system.proxy mode 'manual'\norg.gnome.system.proxy.http host '") + host +
           "'\norg.gnome.system.proxy.http port 3128\n";
  };
  const auto startCount = [&] {
    const std::string text = readText(starts);
    return std::count(text.begin(), text.end(), '\n');
  };

  writeText(listing, manual("first.corp"));
  EXPECT_EQ(readProxyConfig().server, "first.corp:3128");
  // The listing changes behind the program's back: the kept reading stands.
  writeText(listing, manual("second.corp"));
  EXPECT_EQ(readProxyConfig().server, "first.corp:3128");
  EXPECT_EQ(startCount(), 1);
  // The user's settings database changes, as it does when the desktop saves.
  writeText(config / "dconf" / "user", "new settings");
  EXPECT_EQ(readProxyConfig().server, "second.corp:3128");
  EXPECT_EQ(startCount(), 2);
  // So does another choice of back end.
  writeText(listing, manual("third.corp"));
  ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
  EXPECT_EQ(readProxyConfig().server, "third.corp:3128");
  EXPECT_EQ(startCount(), 3);
}

}  // namespace
}  // namespace vesk::platform

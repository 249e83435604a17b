// Reading a proxy out of configuration texts: the start-up rule and the
// wizard's rule, which differ on purpose, and the choice of one entry of a list.
#include "network/ProxyText.h"
#include "network/StartupProbe.h"

#include <platform/proxy_config.h>

#include <gtest/gtest.h>

namespace vesk::enrolwise {
namespace {

struct Case {
  const char* text;
  bool found;
  const char* host;
  int port;
};

TEST(ProxyText, StartupRuleReadsHostPortIpv6AndListsTakingTheHttpProxy) {
  const Case cases[] = {
      {"proxy:3128", true, "proxy", 3128},
      {"proxy", true, "proxy", 80},
      {"[fe80::1]:8080", true, "[fe80::1]", 8080},
      {"[fe80::1]", true, "[fe80::1]", 80},
      {"proxy:abc", true, "proxy", 0},
      {"ftp=a:21;http=b:8080", true, "b", 8080},
      // A per-scheme list without "http=" falls back to "https=", else to none.
      {"ftp=a:21;https=c:443", true, "c", 443},
      {"ftp=a:21;socks=d:1080", false, "", 0},
      // A list of proxies: the first one, whole.
      {"proxy1:8080;proxy2:9090", true, "proxy1", 8080},
      {"proxy1:8080 proxy2:9090", true, "proxy1", 8080},
      {"  http=b:8080  ", true, "b", 8080},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    const ProxyHostPort got = startupHostAndPort(selectProxyEntry(QString::fromUtf8(c.text)));
    EXPECT_EQ(got.found, c.found) << c.text;
    EXPECT_EQ(got.host.toStdString(), c.host) << c.text;
    EXPECT_EQ(got.port, c.port) << c.text;
  }
}

TEST(ProxyText, WizardRuleWantsExactlyHostAndPort) {
  const Case cases[] = {
      {"http=proxy1:8080;https=proxy2:8443", true, "proxy1", 8080},
      {"proxy1:8080;proxy2:8080", true, "proxy1", 8080},
      {"proxy", false, "", 0},
      {"proxy:", false, "", 0},
      {"::proxy:3128", true, "proxy", 3128},
      {"[fe80::1]:8080", false, "", 0},
      {"proxy:x", true, "proxy", 0},
  };
  for (const Case& c : cases) {
    const ProxyHostPort got = wizardHostAndPort(selectProxyEntry(QString::fromUtf8(c.text)));
    EXPECT_EQ(got.found, c.found) << c.text;
    EXPECT_EQ(got.host.toStdString(), c.host) << c.text;
    EXPECT_EQ(got.port, c.port) << c.text;
  }
}

TEST(SystemProxy, ManualServerScriptAnswerOrNothing) {
  using Answer = std::vector<std::string>;
  struct ConfigCase {
    const char* what;
    platform::ProxyConfig config;
    Answer scriptAnswer;
    bool enabled;
    const char* host;
    int port;
  };
  platform::ProxyConfig manual;
  manual.enabled = true;
  manual.server = "proxy.example:3128";
  platform::ProxyConfig script;
  script.scriptUrl = "http://wpad/wpad.dat";
  platform::ProxyConfig detectOnly;
  detectOnly.autoDetect = true;
  const ConfigCase cases[] = {
      {"manual", manual, {}, true, "proxy.example", 3128},
      {"script with two proxies", script, {"p1:8080", "p2:8081"}, true, "p1", 8080},
      {"script answering DIRECT", script, {}, false, "", 0},
      {"auto-detect without a script URL", detectOnly, {"p1:8080"}, false, "", 0},
      {"nothing configured", platform::ProxyConfig{}, {"p1:8080"}, false, "", 0},
  };
  for (const ConfigCase& c : cases) {
    std::string askedUrl;
    const SystemProxy got = systemProxyFrom(c.config, "http://probe.example/",
                                            [&](const std::string& url, const platform::ProxyConfig&) {
                                              askedUrl = url;
                                              return c.scriptAnswer;
                                            });
    EXPECT_EQ(got.enabled, c.enabled) << c.what;
    EXPECT_EQ(got.host.toStdString(), c.host) << c.what;
    EXPECT_EQ(got.port, c.port) << c.what;
    if (!c.config.scriptUrl.empty()) {
      EXPECT_EQ(askedUrl, "http://probe.example/") << c.what;
    }
  }
}

}  // namespace
}  // namespace vesk::enrolwise

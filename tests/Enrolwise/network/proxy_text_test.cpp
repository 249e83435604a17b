// Reading a proxy out of configuration texts: the start-up rule and the
// wizard's rule, which differ on purpose, and the choice of one entry of a list.
#include "network/ProxyText.h"
#include "network/StartupProbe.h"
#include "network/WizardNetwork.h"
#include "network/WizardProxy.h"

#include <platform/proxy_config.h>
#include <platform/proxy_for_url.h>

#include <QNetworkInterface>
#include <QStringList>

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
      // Beyond 16 bits a port would be cut to another one: no proxy.
      {"proxy:65535", true, "proxy", 65535},
      {"proxy:70000", false, "", 0},
      {"[fe80::1]:70000", false, "", 0},
      {"proxy:99999999999999999999999", false, "", 0},
      {"ftp=a:21;http=b:8080", true, "b", 8080},
      // A per-scheme list without "http=" falls back to "https=", else to none.
      {"ftp=a:21;https=c:443", true, "c", 443},
      {"ftp=a:21;socks=d:1080", false, "", 0},
      {"http=;https=c:443", true, "c", 443},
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
      {"proxy:70000", false, "", 0},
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
    const char* user;  ///< of the credentials handed on
  };
  platform::ProxyConfig manual;
  manual.enabled = true;
  manual.server = "proxy.example:3128";
  manual.credentials = {"carol", "s3cret"};
  platform::ProxyConfig script;
  script.scriptUrl = "http://wpad/wpad.dat";
  // A proxy the script chooses may be another than the one they were named for.
  script.credentials = {"dave", "pw"};
  platform::ProxyConfig detectOnly;
  detectOnly.autoDetect = true;
  const ConfigCase cases[] = {
      {"manual", manual, {}, true, "proxy.example", 3128, "carol"},
      {"script with two proxies", script, {"p1:8080", "p2:8081"}, true, "p1", 8080, ""},
      {"script answering DIRECT", script, {}, false, "", 0, ""},
      {"auto-detect without a script URL", detectOnly, {"p1:8080"}, false, "", 0, ""},
      {"nothing configured", platform::ProxyConfig{}, {"p1:8080"}, false, "", 0, ""},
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
    EXPECT_EQ(got.credentials.user, c.user) << c.what;
    if (!c.config.scriptUrl.empty()) {
      EXPECT_EQ(askedUrl, "http://probe.example/") << c.what;
    }
  }
}

TEST(WizardProxy, ManualServerThenScriptThenTheServerTextAsFallback) {
  using Outcome = platform::ProxyChoice::Outcome;
  struct ConfigCase {
    const char* what;
    bool enabled;
    const char* server;
    const char* script;
    Outcome outcome;
    std::vector<std::string> proxies;
    int mode;
    const char* host;
    int port;
  };
  const ConfigCase cases[] = {
      {"per-scheme manual",
       true,
       "http=proxy1:8080;https=proxy2:8443",
       "",
       Outcome::Failed,
       {},
       1,
       "proxy1",
       8080},
      {"manual without port", true, "proxy1", "", Outcome::Failed, {}, 0, "", 80},
      {"manual without port, with a script",
       true,
       "proxy1",
       "http://wpad/wpad.dat",
       Outcome::Proxy,
       {"s:3128"},
       2,
       "s",
       3128},
      {"no manual proxy, no script", false, "", "", Outcome::Proxy, {"s:3128"}, 0, "", 80},
      {"script with a list",
       false,
       "",
       "http://wpad/wpad.dat",
       Outcome::Proxy,
       {"proxy1:8080", "proxy2:8080"},
       2,
       "proxy1",
       8080},
      {"script going direct", false, "", "http://wpad/wpad.dat", Outcome::Direct, {}, 0, "", 80},
      {"script failing, server text fallback",
       false,
       "fallback:3128",
       "http://wpad/wpad.dat",
       Outcome::Failed,
       {},
       2,
       "fallback",
       3128},
      {"script failing, no fallback", false, "", "http://wpad/wpad.dat", Outcome::Failed, {}, 0, "", 80},
  };
  for (const ConfigCase& c : cases) {
    platform::ProxyConfig config;
    config.enabled = c.enabled;
    config.server = c.server;
    config.scriptUrl = c.script;
    config.credentials = {"carol", "s3cret"};
    QStringList lines;
    const WizardProxy got = wizardProxyFrom(
        config, "http://probe.example/",
        [&](const std::string&, const platform::ProxyConfig&) {
          platform::ProxyChoice choice;
          choice.outcome = c.outcome;
          choice.failure = c.outcome == Outcome::Failed ? platform::ProxyChoice::Failure::NotFetched
                                                        : platform::ProxyChoice::Failure::None;
          choice.proxies = c.proxies;
          return choice;
        },
        [&](const QString& line) { lines << line; });
    EXPECT_EQ(got.mode, c.mode) << c.what;
    EXPECT_EQ(got.host.toStdString(), c.host) << c.what;
    if (c.mode != 0) {
      EXPECT_EQ(got.port, c.port) << c.what;
    }
    // The configuration's credentials belong to its manual server, not to a proxy a script chose.
    EXPECT_EQ(got.credentials.user, c.mode == ManualProxy ? "carol" : "") << c.what;
    EXPECT_EQ(lines.front(), QStringLiteral("ProxyEnable from registry: %1").arg(c.enabled ? 1 : 0))
        << c.what;
  }
}

TEST(ReachabilityRules, ActiveInterfacesAndWhenToTestAgain) {
  const int upRunning = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
  EXPECT_TRUE(isActiveInterface({"aa", upRunning, true}));
  EXPECT_FALSE(isActiveInterface({"aa", upRunning | QNetworkInterface::IsLoopBack, true}));
  EXPECT_FALSE(isActiveInterface({"aa", QNetworkInterface::IsUp, true}));
  EXPECT_FALSE(isActiveInterface({"aa", upRunning, false}));
  EXPECT_EQ(interfaceTableOf({{"aa", 1, true}, {"bb", 2, true}, {"aa", 3, true}}).value(QStringLiteral("aa")),
            3);

  struct Case {
    bool changed, offline;
    std::int64_t since;
    bool test;
  };
  const Case cases[] = {
      {true, false, 5, true},                                   // the interfaces changed
      {false, false, 999999, false},                            // a success stays valid however long ago
      {false, true, 29999, false},                              // a failure is retried only after 30 seconds
      {false, true, 30000, true},    {false, true, -1, false},  // no test ran yet and nothing changed
  };
  for (const Case& c : cases) EXPECT_EQ(needsTest(c.changed, c.offline, c.since), c.test) << c.since;
}

}  // namespace
}  // namespace vesk::enrolwise

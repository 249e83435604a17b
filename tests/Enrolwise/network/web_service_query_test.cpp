// The web-service query against real local servers and a real proxy that
// asks for credentials: what it requests, every byte of the reply, failures
// that are retried and reported, and the credential prompt.
#include "network/BERErrorLog.h"
#include "network/EWWebServiceQuery.h"
#include "network_test_support.h"

#include <testbench/testbench.h>

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vesk::enrolwise {
namespace {

using testbench::Response;
using testbench::ScriptedHttpServer;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace nettest;

/// A query with a time-out that a loaded machine does not exceed: the tests
/// that expect a failure provoke one that comes at once.
class Query : public CEWWebServiceQuery {
 public:
  Query() { setTimeout(60000); }
  Query(int type, const QString& host, int port) : CEWWebServiceQuery(type, host, port) { setTimeout(60000); }
};

class WebServiceQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_ISOLATED_NETWORK();
    testbench::addHostName("svc.vesk.test");
    logPath_ = makeSystemSettingsFolder() / "EWBERReport.log";
  }
  QString reportLog() const { return fileText(logPath_); }
  std::filesystem::path logPath_;
};

TEST(WebServiceQueryUrl, SetUrlTakesHostPortSchemeAndPath) {
  Query query;
  query.setURL(QStringLiteral("https://svc.vesk.test:8443/a?b=1"));
  EXPECT_EQ(query.host(), QStringLiteral("svc.vesk.test"));
  EXPECT_EQ(query.port(), 8443);
  EXPECT_EQ(query.path(), QStringLiteral("/a?b=1"));
  for (const QString& withUser : {QStringLiteral("https://user:pw@dir.example:8443/uri/resolve?ids=A"),
                                  QStringLiteral("https://user@dir.example/uri/resolve?ids=A")}) {
    query.setURL(withUser);
    EXPECT_EQ(query.host(), QStringLiteral("dir.example")) << withUser.toStdString();
    EXPECT_EQ(query.path(), QStringLiteral("/uri/resolve?ids=A")) << withUser.toStdString();
  }
  query.setURL(QStringLiteral("https://svc.vesk.test:8443/a?b=1"));
  query.setURL(QString());
  EXPECT_EQ(query.url(), QStringLiteral("https://svc.vesk.test:8443/a?b=1"));
  query.setURL(QStringLiteral(" "));
  EXPECT_EQ(query.url(), QStringLiteral(" "));
  EXPECT_EQ(query.host(), QStringLiteral("svc.vesk.test"));
  EXPECT_TRUE(CEWWebServiceQuery::isSecureUrlText(QStringLiteral("HTTPS://x/")));
  EXPECT_FALSE(CEWWebServiceQuery::isSecureUrlText(QStringLiteral("x/")));
}

TEST(WebServiceQueryUrl, ProxyNameIsHostColonPortWithIpv6InOnePairOfBrackets) {
  const struct {
    const char* host;
    int port;
    const char* name;
  } cases[] = {
      {"p", 8080, "p:8080"},
      {"[fe80::1]", 8080, "[fe80::1]:8080"},  // as the start-up proxy reading gives it
      {"fe80::1", 3128, "[fe80::1]:3128"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CEWWebServiceQuery::proxyName(QString::fromLatin1(c.host), c.port).toStdString(), c.name);
  }
}

TEST(WebServiceQueryUrl, ProxySchemeChoiceFollowsItsOrder) {
  struct Case {
    QStringList offered;
    const char* chosen;
  };
  const Case cases[] = {
      {{"Basic", "Digest", "NTLM"}, "NTLM"},
      {{"Digest", "Negotiate"}, "Negotiate"},
      {{"Basic", "Digest"}, "Digest"},
      {{"Bearer"}, "Basic"},
      {{}, "Basic"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CEWWebServiceQuery::chooseProxyAuthScheme(c.offered).toStdString(), c.chosen);
  }
}

TEST_F(WebServiceQuery, EveryByteOfEachReplyIsKeptAndQueriesConcatenate) {
  ScriptedHttpServer server;
  const std::string body("first\0part\xfftail", 15);
  server.route("GET", "/data", Response::ok(body, "application/octet-stream"));
  Query query;
  query.setURL(QString::fromStdString(server.url("/data?x=1", "svc.vesk.test")));
  ASSERT_TRUE(query.readDataFromWebService());
  ASSERT_TRUE(query.readDataFromWebService());
  EXPECT_EQ(query.responseBytes().toStdString(), body + body);
  EXPECT_EQ(query.status(), 200);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].target, "/data?x=1");
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "EW Web Service");
  EXPECT_TRUE(reportLog().isEmpty());
}

TEST_F(WebServiceQuery, ACutOffBodyFailsAfterARetryAndIsReported) {
  ScriptedHttpServer server;
  Response cut = Response::ok(std::string(4000, 'x'));
  cut.closeAfter = 100;
  server.route("GET", "/cut", cut);
  Query query;
  const QString url = QString::fromStdString(server.url("/cut", "svc.vesk.test"));
  query.setURL(url);
  EXPECT_FALSE(query.readDataFromWebService());
  EXPECT_TRUE(query.responseBytes().isEmpty());
  EXPECT_EQ(server.requests().size(), 2u);
  const QString log = reportLog();
  EXPECT_THAT(log.toStdString(), HasSubstr("<ber:ServerURL>" + url.toStdString() + "</ber:ServerURL>"));
  EXPECT_THAT(log.toStdString(),
              ContainsRegex("<ber:ErrorCode>WinHttp status error: [0-9]+</ber:ErrorCode>"));
  EXPECT_THAT(log.toStdString(), HasSubstr("<ber:ErrorMessage>CEWWebServiceQuery::readDataFromWebService()"));
  EXPECT_THAT(log.toStdString(), HasSubstr("<ber:Value>Returned empty information</ber:Value>"));
  // The record is cleared once written.
  EXPECT_TRUE(query.errorRecord().serverUrl().isEmpty());
}

TEST_F(WebServiceQuery, AnEmptyBodySucceedsButIsReported) {
  ScriptedHttpServer server;
  server.route("GET", "/empty", Response::withStatus(200));
  Query query;
  query.setURL(QString::fromStdString(server.url("/empty?q=1", "svc.vesk.test")));
  EXPECT_TRUE(query.readDataFromWebService());
  const std::string log = reportLog().toStdString();
  EXPECT_THAT(log, HasSubstr("<ber:Name>/empty?q=1</ber:Name>"));
  EXPECT_THAT(log, HasSubstr("<ber:Value>Returned empty information</ber:Value>"));
  EXPECT_THAT(log, Not(HasSubstr("ErrorInfoType")));
}

TEST_F(WebServiceQuery, WithoutANamedProxyTheSystemsProxyComesFirstAndTheRetryGoesDirect) {
  ScriptedHttpServer server;
  server.route("GET", "/x", Response::ok("direct"));
  ScriptedHttpServer systemProxy;
  Response cut = Response::ok(std::string(100, 'x'));
  cut.closeAfter = 10;
  systemProxy.route("GET", "http://svc.vesk.test*", cut);
  qputenv("http_proxy", QByteArray::fromStdString(systemProxy.url("/")));
  Query query;
  query.setURL(QString::fromStdString(server.url("/x", "svc.vesk.test")));
  EXPECT_TRUE(query.readDataFromWebService());
  qunsetenv("http_proxy");
  EXPECT_EQ(query.response(), QStringLiteral("direct"));
  EXPECT_EQ(systemProxy.requests().size(), 1u);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(reportLog().isEmpty()) << "the retry brought the reply";
}

TEST_F(WebServiceQuery, ARefusedConnectionFailsAndIsReportedWithTheFirstFailure) {
  testbench::RefusingPort closed;
  Query query;
  query.setURL(QStringLiteral("http://svc.vesk.test:%1/").arg(closed.port()));
  EXPECT_FALSE(query.readDataFromWebService());
  EXPECT_EQ(reportLog().count(QStringLiteral("<ber:BERReport>")), 1);
  EXPECT_THAT(reportLog().toStdString(),
              ContainsRegex("<ber:ErrorCode>WinHttp status error: [0-9]+</ber:ErrorCode>"));
}

TEST_F(WebServiceQuery, TheNamedProxyAsksAndTheCredentialsTypedIntoThePromptAreSent) {
  auto server = ScriptedHttpServer::https({"svc.vesk.test"});
  server->route("GET", "/secure", Response::ok("through the proxy"));
  testbench::AuthProxy proxy("alice", "s3cret");
  Query query(kNamedProxyType, QStringLiteral("127.0.0.1"), proxy.port());
  query.setURL(QString::fromStdString(server->url("/secure", "svc.vesk.test")));
  const auto seen = answerNextPrompt(QStringLiteral("alice"), QStringLiteral("s3cret"), true,
                                     screenshotPath("query-prompt.png"));
  ASSERT_TRUE(query.readDataFromWebService());
  EXPECT_EQ(query.response(), QStringLiteral("through the proxy"));
  EXPECT_EQ(query.status(), 200);
  ASSERT_TRUE(seen->shown);
  // The title names the default port of the scheme, not the URL's own.
  EXPECT_EQ(seen->title, QStringLiteral("Connect to svc.vesk.test:443"));
  EXPECT_EQ(seen->serverLabel, QStringLiteral("svc.vesk.test"));
  EXPECT_TRUE(reportLog().isEmpty());
}

TEST_F(WebServiceQuery, WrongCredentialsBringBackAnEmptyPromptUntilTheProxyAcceptsOrTheUserCancels) {
  struct Case {
    const char* what;
    std::vector<PromptAnswer> answers;
    int status;
    const char* response;
  };
  const Case cases[] = {
      {"accepted at the third try",
       {{"erin", "wrong"}, {"eve", "right"}, {"erin", "right"}},
       200,
       "accepted"},
      {"cancelled at the second prompt", {{"erin", "wrong"}, {"", "", false}}, 407, nullptr},
  };
  for (const Case& c : cases) {
    // The scripted server stands in for the proxy: it answers 407 until the right credentials come.
    ScriptedHttpServer proxy;
    Response forwarded = Response::ok("accepted");
    forwarded.basicAuth = testbench::BasicAuthChallenge{"erin", "right", "vesk", true};
    proxy.route("GET", "http://svc.vesk.test*", forwarded);
    Query query(kNamedProxyType, QStringLiteral("127.0.0.1"), proxy.port());
    query.setURL(QStringLiteral("http://svc.vesk.test:8080/x"));
    const auto seen = answerPrompts(c.answers);
    EXPECT_TRUE(query.readDataFromWebService()) << c.what;
    ASSERT_EQ(seen->size(), c.answers.size()) << c.what;
    for (const PromptSeen& prompt : *seen) {
      EXPECT_TRUE(prompt.fieldsStartedEmpty) << c.what;
      EXPECT_EQ(prompt.title, QStringLiteral("Connect to svc.vesk.test:80")) << c.what;
    }
    EXPECT_EQ(query.status(), c.status) << c.what;
    // One request without credentials, then one per accepted prompt, each with what was typed.
    const std::vector<testbench::RecordedRequest> requests = proxy.requests();
    ASSERT_EQ(requests.size(), c.answers.size() + (c.status == 200 ? 1 : 0)) << c.what;
    EXPECT_TRUE(requests[0].header("Proxy-Authorization").empty()) << c.what;
    EXPECT_EQ(requests[1].header("Proxy-Authorization"), "Basic ZXJpbjp3cm9uZw==") << c.what;
    if (c.response) {
      EXPECT_EQ(query.response(), QString::fromUtf8(c.response)) << c.what;
    }
  }
  EXPECT_TRUE(reportLog().isEmpty());
}

TEST_F(WebServiceQuery, AResendThatFailsEndsTheQueryInsteadOfAskingAgain) {
  ScriptedHttpServer proxy;
  Response challenge = Response::withStatus(407);
  challenge.headers = {{"Proxy-Authenticate", "Basic realm=\"vesk\""}};
  Response cut = Response::ok(std::string(100, 'x'));
  cut.closeAfter = 10;
  proxy.route("GET", "http://svc.vesk.test*", {challenge, cut});
  Query query(kNamedProxyType, QStringLiteral("127.0.0.1"), proxy.port());
  query.setURL(QStringLiteral("http://svc.vesk.test/x"));
  const auto seen = answerPrompts({{"erin", "right"}, {"erin", "again"}});
  EXPECT_FALSE(query.readDataFromWebService());
  EXPECT_EQ(seen->size(), 1u);
  EXPECT_NE(query.status(), 407);
  // The first attempt, its resend, and the retry.
  EXPECT_EQ(proxy.requests().size(), 3u);
  EXPECT_THAT(reportLog().toStdString(), HasSubstr("WinHttp status error: "));
}

TEST_F(WebServiceQuery, ACancelledPromptLeavesTheProxysAnswerAsTheResponse) {
  ScriptedHttpServer server;
  server.route("GET", "/x", Response::ok("never reached"));
  testbench::AuthProxy proxy("alice", "s3cret");
  Query query(kNamedProxyType, QStringLiteral("127.0.0.1"), proxy.port());
  query.setURL(QString::fromStdString(server.url("/x", "svc.vesk.test")));
  const auto seen = answerNextPrompt(QString(), QString(), false);
  EXPECT_TRUE(query.readDataFromWebService());
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(query.status(), 407);
  EXPECT_EQ(seen->title, QStringLiteral("Connect to svc.vesk.test:80"));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vesk::enrolwise

// The wizard's reachability test inside the bench's network namespace: only
// loopback, an interface with a listening test host, a test host that does not
// answer, and a proxy that asks for credentials, which then serve the browser.
#include "network/CredentialPrompt.h"
#include "network/EWProxyInfo.h"
#include "network/ProcessEventDialog.h"
#include "network/WizardProxy.h"
#include "network_test_support.h"
#include "wizard/InternalData.h"
#include "wizard/ProxyAuthentication.h"
#include "wizard/WizardData.h"

#include <testbench/testbench.h>

#include <QApplication>
#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QTranslator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vesk::enrolwise {
namespace {

using ::testing::HasSubstr;
using namespace nettest;
using testbench::Response;
using testbench::ScriptedHttpServer;

class Reachability : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_ISOLATED_NETWORK();
    logFolder_ = testbench::TestHome::makeTempDir("status");
    internal_.setDataFolder(QString::fromStdString(logFolder_.string()));
    internal_.setNetworkStatusEnabled(true);
    data_.setInternalData(&internal_);
    internal_.setWizardData(&data_);
  }
  void TearDown() override {
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    if (testbench::isolatedNetworkAvailable()) testbench::setInterfaceUp(true);
  }
  /// How often the status log holds `line`.
  int logged(const QString& line) {
    return fileText(logFolder_ / "EWNetworkStatus.txt").split(QLatin1Char('\n')).count(line);
  }
  /// The test host: the bench's test host name listening on port 80.
  std::unique_ptr<ScriptedHttpServer> listeningTestHost() {
    ScriptedHttpServer::Options options;
    options.port = 80;
    auto server = std::make_unique<ScriptedHttpServer>(options);
    server->route("GET", "/", Response::ok("test host"));
    return server;
  }
  std::filesystem::path logFolder_;
  CInternalData internal_;
  CWizardData data_;
};

TEST_F(Reachability, WithOnlyLoopbackNothingIsTestedAndTheInternetIsUnreachable) {
  testbench::setInterfaceUp(false);
  const auto host = listeningTestHost();
  data_.proxyMode = NoProxy;
  EXPECT_FALSE(data_.detectInternetConnection());
  EXPECT_EQ(data_.internetState, 0);
  EXPECT_FALSE(data_.offlineFlag);
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotAccept")) +
                logged(QStringLiteral("ProcessEventDialog::slotReject")),
            0);
}

TEST_F(Reachability, AListeningTestHostIsReachedOnceWhileTheInterfacesStayTheSame) {
  const auto host = listeningTestHost();
  data_.proxyMode = NoProxy;
  EXPECT_TRUE(data_.detectInternetConnection());
  EXPECT_EQ(data_.internetState, 1);
  EXPECT_FALSE(data_.offlineFlag);
  EXPECT_EQ(logged(QStringLiteral("Has network")), 1);
  EXPECT_TRUE(data_.detectInternetConnection());
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotAccept")), 1) << "the second call does not test";
}

TEST_F(Reachability, AHostThatDoesNotAnswerTimesOutAndIsNotRetestedAtOnce) {
  // An address on the bench's interface that nobody holds: no answer at all.
  testbench::addHostName("silent.vesk.test", "198.18.0.99");
  qputenv("VESK_TEST_HOST", "silent.vesk.test");
  internal_.setConnectTimeout(QStringLiteral("1"));
  data_.proxyMode = NoProxy;
  EXPECT_FALSE(data_.detectInternetConnection());
  EXPECT_EQ(data_.internetState, 0);
  EXPECT_TRUE(data_.offlineFlag);
  EXPECT_EQ(logged(QStringLiteral("No network")), 1);
  EXPECT_FALSE(data_.detectInternetConnection());
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotReject")), 1) << "stale only after 30 seconds";
  qunsetenv("VESK_TEST_HOST");
}

TEST_F(Reachability, NoCheckOrAScriptProxyCountAsReachableWithoutATest) {
  data_.setNoInternetCheck(true);
  EXPECT_TRUE(data_.detectInternetConnection());
  data_.setNoInternetCheck(false);
  data_.proxyMode = ScriptProxy;
  EXPECT_TRUE(data_.detectInternetConnection());
  EXPECT_EQ(data_.internetState, 1);
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotAccept")), 0);
}

TEST_F(Reachability, ThroughAProxyTheTypedCredentialsAreKeptAndServeTheBrowserWithoutASecondPrompt) {
  const auto host = listeningTestHost();
  testbench::AuthProxy proxy("dave", "0penSesame");
  qputenv("http_proxy", QByteArray::fromStdString(proxy.url()));
  data_.discoverProxySettings();
  qunsetenv("http_proxy");
  ASSERT_EQ(data_.proxyMode, ManualProxy);
  EXPECT_EQ(data_.discoveredProxyHost, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(QNetworkProxy::applicationProxy().port(), proxy.port());
  EXPECT_EQ(logged(QStringLiteral("Final proxy: 127.0.0.1:%1").arg(proxy.port())), 1);

  // The time-out is shorter than the time the prompt stays open: it must not run meanwhile.
  // It still leaves a loaded machine time to bring up the proxy's request.
  internal_.setConnectTimeout(QStringLiteral("5"));
  const auto seen =
      answerNextPrompt(QStringLiteral("dave"), QStringLiteral("0penSesame"), true,
                       screenshotPath("reachability-prompt.png"), testbench::Milliseconds(6000));
  EXPECT_TRUE(data_.detectInternetConnection());
  ASSERT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, QStringLiteral("Connect to 127.0.0.1:%1").arg(proxy.port()));
  EXPECT_TRUE(data_.proxyAnswered);
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotAccept")), 1) << "connected, not timed out";
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotReject")), 0);
  EXPECT_EQ(logged(QStringLiteral("Has network")), 1);
  EXPECT_EQ(logged(QStringLiteral("Protected Proxy")), 1);
  EXPECT_EQ(proxyUserName(), QStringLiteral("dave"));
  EXPECT_EQ(proxyPassword(), QStringLiteral("0penSesame"));

  // The browser's network manager gets the kept credentials; no prompt opens.
  const auto second = answerNextPrompt(QString(), QString(), false);
  QNetworkAccessManager browser;
  QSet<QString> answered;
  QObject::connect(&browser, &QNetworkAccessManager::proxyAuthenticationRequired,
                   [&](const QNetworkProxy& asking, QAuthenticator* authenticator) {
                     answerProxyChallenge(authenticationServiceToOffer(), asking, authenticator, answered);
                   });
  QNetworkReply* reply = browser.get(QNetworkRequest(QUrl(QStringLiteral("http://connect.vesk.invalid/"))));
  QEventLoop wait;
  QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
  QTimer::singleShot(20000, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
  EXPECT_EQ(reply->readAll(), QByteArray("test host"));
  EXPECT_FALSE(second->shown);
  reply->deleteLater();
}

// Credentials inside the proxy variable answer the proxy: nobody is asked.
TEST_F(Reachability, AProxyThatAsksGetsTheCredentialsOfTheProxyVariableWithoutAPrompt) {
  const auto host = listeningTestHost();
  testbench::AuthProxy proxy("dave", "0penSesame");
  qputenv("http_proxy",
          QByteArray::fromStdString("http://dave:0penSesame@127.0.0.1:" + std::to_string(proxy.port())));
  data_.discoverProxySettings();
  qunsetenv("http_proxy");
  ASSERT_EQ(data_.proxyMode, ManualProxy);
  const auto seen = answerNextPrompt(QString(), QString(), false);
  EXPECT_TRUE(data_.detectInternetConnection());
  EXPECT_FALSE(seen->shown);
  EXPECT_EQ(logged(QStringLiteral("Has network")), 1);
  EXPECT_EQ(logged(QStringLiteral("Protected Proxy")), 0);
  EXPECT_THAT(proxy.log(), HasSubstr("CONNECT"));
}

TEST_F(Reachability, ARunWithoutASystemProxyGoesDirectAfterARunThatHadOne) {
  const auto host = listeningTestHost();
  {
    testbench::AuthProxy proxy("dave", "0penSesame");
    qputenv("http_proxy", QByteArray::fromStdString(proxy.url()));
    CWizardData earlierRun;
    earlierRun.discoverProxySettings();
    qunsetenv("http_proxy");
    ASSERT_EQ(earlierRun.proxyMode, ManualProxy);
    ASSERT_EQ(QNetworkProxy::applicationProxy().port(), proxy.port());
  }  // The earlier run's proxy is gone: a test through it would find nobody there.

  data_.discoverProxySettings();
  EXPECT_EQ(data_.proxyMode, NoProxy);
  EXPECT_TRUE(data_.discoveredProxyHost.isEmpty());
  EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
  EXPECT_TRUE(data_.detectInternetConnection()) << "the test host is reached directly";
  EXPECT_EQ(logged(QStringLiteral("Has network")), 1);
}

TEST_F(Reachability, WhenTheProxyCannotReachTheTestHostTheHttpsFallbackDecides) {
  // The proxy's connection to the test host is refused: the socket fails at
  // once, and the generous time-out below never comes into play.
  testbench::addHostName("refused.vesk.test", "127.0.0.1");
  qputenv("VESK_TEST_HOST", "refused.vesk.test");
  testbench::AuthProxy proxy("", "");
  qputenv("http_proxy", QByteArray::fromStdString(proxy.url()));
  data_.discoverProxySettings();
  qunsetenv("http_proxy");
  ASSERT_EQ(data_.proxyMode, ManualProxy);
  internal_.setConnectTimeout(QStringLiteral("60"));

  // Nobody answers at the fallback host either.
  EXPECT_FALSE(data_.detectInternetConnection());
  EXPECT_TRUE(data_.offlineFlag);
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotReject")), 1);
  EXPECT_EQ(logged(QStringLiteral("No network")), 1);

  // The fallback host answers through the proxy. The interfaces are unchanged,
  // so the next test comes only from a changed table.
  auto fallback = ScriptedHttpServer::https({"fallback.vesk.invalid"}, 443);
  fallback->route("GET", "/", Response::ok("fallback"));
  data_.interfaceTable.clear();
  EXPECT_TRUE(data_.detectInternetConnection());
  EXPECT_EQ(data_.internetState, 1);
  EXPECT_FALSE(data_.offlineFlag);
  EXPECT_EQ(logged(QStringLiteral("ProcessEventDialog::slotReject")), 2);
  ASSERT_EQ(fallback->requests().size(), 1u);
  EXPECT_EQ(fallback->requests()[0].header("User-Agent"), "Enwise");
  qunsetenv("VESK_TEST_HOST");
}

TEST_F(Reachability, HostAddressesResolveUnlessDottedAndGatewaysAreTheRoutingTables) {
  EXPECT_EQ(CWizardData::resolveHostAddress(QStringLiteral("10.0.0.1")), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(CWizardData::resolveHostAddress(QStringLiteral(" directory.vesk.test ")),
            QStringLiteral("127.0.0.1"));
  // Not an address: looked up as a name, which nobody knows.
  EXPECT_EQ(CWizardData::resolveHostAddress(QStringLiteral("256.1.1.1")), QString());
  // The bench's namespace has no default route.
  EXPECT_TRUE(CWizardData::listGatewayAddresses().isEmpty());
}

TEST_F(Reachability, TheWindowsErrorReportCarriesTheProductIdentity) {
  const std::filesystem::path folder = makeSystemSettingsFolder();
  data_.setProductInfo(QStringLiteral("Ledger"), QStringLiteral("11"), QStringLiteral("0"),
                       QStringLiteral("19"));
  data_.setReleaseSuffix(QLatin1Char('P'));
  data_.setLocale(QStringLiteral("de_DE"));
  data_.logBackofficeError(QStringLiteral("https://h/p?a=1&b=2"), QStringLiteral("Timeout"), QString());
  const std::string log = fileText(folder / "EWBERReport.log").toStdString();
  EXPECT_THAT(log, HasSubstr("<ber:ProductLine>Ledger</ber:ProductLine>"));
  EXPECT_THAT(log, HasSubstr("<ber:Release>11.0.19.P</ber:Release>"));
  EXPECT_THAT(log, HasSubstr("<ber:Language>de_DE</ber:Language>"));
  EXPECT_THAT(log, HasSubstr("<ber:ServerURL>https://h/p?a=1&amp;b=2</ber:ServerURL>"));
  EXPECT_THAT(log, HasSubstr("<ber:ErrorCode>Timeout</ber:ErrorCode>"));
}

// The process's wait dialog is lent to one wait after another. Each wait is
// modal and ends with its own answer: a second answer that an earlier wait
// left queued does not end the next, and a wait inside another's nested loop
// has a dialog of its own.
TEST(WaitDialog, EachWaitIsModalAndEndsWithItsOwnAnswer) {
  ProcessEventDialog* first = nullptr;
  {
    WaitDialogLease wait(nullptr);
    first = wait.get();
    // The time-out comes right after the connection, before the wait ends.
    QObject::connect(wait.get(), &QDialog::accepted, wait.get(), &ProcessEventDialog::slotReject);
    wait->slotAccept();
    EXPECT_EQ(wait->exec(), QDialog::Accepted);
    QObject::disconnect(wait.get(), &QDialog::accepted, nullptr, nullptr);
  }
  WaitDialogLease next(nullptr);
  EXPECT_EQ(next.get(), first);
  QWidget* modal = nullptr;
  int nestedAnswer = -1;
  QTimer::singleShot(0, [&] {
    modal = QApplication::activeModalWidget();
    {
      WaitDialogLease nested(nullptr);
      EXPECT_NE(nested.get(), next.get());
      nested->slotAccept();
      nestedAnswer = nested->exec();
    }
    next->slotAccept();
  });
  EXPECT_EQ(next->exec(), QDialog::Accepted);
  EXPECT_EQ(modal, next.get());
  EXPECT_EQ(nestedAnswer, QDialog::Accepted);
}

TEST(ProxyInfo, WhatCountsAsTheProxyResponding) {
  EWProxyInfo authRequested;
  QAuthenticator authenticator;
  const auto seen = answerNextPrompt(QStringLiteral("u"), QStringLiteral("p"), true);
  authRequested.proxyAuthenticationRequired(
      QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("px"), 8080), &authenticator);
  authRequested.slotError(QAbstractSocket::RemoteHostClosedError);
  EXPECT_TRUE(authRequested.proxyResponded()) << "after any authentication request";
  EXPECT_EQ(seen->title, QStringLiteral("Connect to px:8080"));
  EXPECT_EQ(authenticator.user(), QStringLiteral("u"));

  EWProxyInfo onlyError12;
  onlyError12.slotError(QAbstractSocket::ProxyAuthenticationRequiredError);
  EXPECT_TRUE(onlyError12.proxyResponded());

  EWProxyInfo foundQuietly;
  foundQuietly.hostFound();
  EXPECT_FALSE(foundQuietly.proxyResponded()) << "host found, no error reported";
  foundQuietly.slotError(QAbstractSocket::UnknownSocketError);
  EXPECT_TRUE(foundQuietly.proxyResponded());
}

TEST(ProxyInfo, ThePromptSpeaksTheInstalledLanguage) {
  QTranslator german;
  ASSERT_TRUE(german.load(QStringLiteral(VESK_NETWORK_TRANSLATIONS "/EnrolwiseNetwork_de.qm")));
  QCoreApplication::installTranslator(&german);
  EWProxyInfo info;
  const auto seen = answerNextPrompt(QStringLiteral("anna"), QStringLiteral("geheim"), true,
                                     screenshotPath("prompt-de.png"));
  EXPECT_TRUE(info.promptForCredentials(QStringLiteral("proxy.vesk.test"), QStringLiteral("3128")));
  QCoreApplication::removeTranslator(&german);
  EXPECT_EQ(seen->title, QStringLiteral("Verbinden mit proxy.vesk.test:3128"));
  EXPECT_EQ(info.userName(), QStringLiteral("anna"));
  EXPECT_EQ(info.password(), QStringLiteral("geheim"));
}

TEST(ProxyInfo, ACancelledPromptKeepsTheOldCredentialsAndForgetsTheFoundHost) {
  EWProxyInfo info;
  info.setUserName(QStringLiteral("old"));
  info.setPassword(QStringLiteral("secret"));
  info.hostFound();
  info.slotError(QAbstractSocket::UnknownSocketError);
  ASSERT_TRUE(info.proxyResponded());
  QAuthenticator authenticator;
  const auto seen = answerNextPrompt(QStringLiteral("new"), QStringLiteral("other"), false);
  info.proxyAuthenticationRequired(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("px"), 3128),
                                   &authenticator);
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(info.userName(), QStringLiteral("old"));
  EXPECT_EQ(info.password(), QStringLiteral("secret"));
  EXPECT_TRUE(authenticator.user().isEmpty());
  // Still responding, because it asked; a null authenticator is ignored.
  EXPECT_TRUE(info.proxyResponded());
  info.proxyAuthenticationRequired(QNetworkProxy(), nullptr);
}

}  // namespace
}  // namespace vesk::enrolwise

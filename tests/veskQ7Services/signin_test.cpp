// The whole sign-in in the real window under Xvfb, against the account
// service stand-in over HTTPS, whose signature checks are oauthlib's.

#include <veskQ7Services/veskQ7Services.h>

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkProxy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>
#include <platform/foreground_window.h>
#include <testbench/auth_proxy.h>
#include <testbench/display_server.h>
#include <testbench/environment.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "signin_fixture.h"

namespace q7test {
vesk::testbench::DisplayServer* gDisplay = nullptr;
}

namespace {

using q7test::AccountService;
using q7test::WindowDriver;

const QString kProductLine = QString::fromUtf8("Línea +&%= Pro");
const QString kSerial = QString::fromUtf8("SN 12+34&56%78 ß");

void expectNoSecretInDebugOutput(const AccountService& service) {
  const std::vector<std::string> secrets = q7test::secretsOf(service);
  for (const QString& line : q7test::debugLines()) {
    for (const std::string& secret : secrets) {
      EXPECT_FALSE(line.contains(QString::fromStdString(secret)))
          << "debug line reveals a secret: " << line.toStdString();
    }
  }
}

QString param(const QJsonObject& record, const char* name) {
  return record.value("params").toObject().value(name).toString();
}

QString header(const QJsonObject& record, const char* name) {
  const QJsonObject headers = record.value("headers").toObject();
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
  }
  return {};
}

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_ISOLATED_NETWORK();
    q7test::debugLines().clear();
  }
  void TearDown() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
};

// ---------------------------------------------------------------------------
// The whole way, directly and through a real proxy.

class WholeSignIn : public SignInTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeSignIn, ReturnsTheGuidAfterTheUserAllowsAccess) {
  const bool throughProxy = GetParam();
  std::unique_ptr<vesk::testbench::AuthProxy> proxy;
  if (throughProxy) {
    proxy = std::make_unique<vesk::testbench::AuthProxy>("", "");
    setenv("https_proxy", proxy->url().c_str(), 1);
    setenv("http_proxy", proxy->url().c_str(), 1);
  }
  AccountService service({/*trickyTokens=*/true, {}, false});
  q7test::configureFor(service);

  WindowDriver driver(WindowDriver::Act::Allow);
  QSize windowAtAllow, pageAtAllow;
  driver.onAuthorizationPage = [&](QDialog* window) {
    windowAtAllow = window->size();
    pageAtAllow = q7test::webViewOf(window)->page()->mainFrame()->contentsSize();
    q7test::screenshot(throughProxy ? "authorization-page-proxy" : "authorization-page");
  };

  veskQ7Services signIn;
  signIn.setProductLineCode(kProductLine);
  signIn.setSerialNumber(kSerial);
  signIn.setWindowsTitle(QString::fromUtf8("Anmelden – Vesk"));
  signIn.setConnectingLabel("Verbinden...");
  signIn.setLocale("de_DE");
  ASSERT_EQ(signIn.GetErrorCode(), veskQ7ServicesNotFinished);
  EXPECT_TRUE(signIn.GetOrduGuidString().isEmpty());

  EXPECT_TRUE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesNoError);
  EXPECT_EQ(signIn.GetOrduGuidString().toStdString(), AccountService::kGuid);
  EXPECT_EQ(signIn.GetUserIdString().toStdString(), AccountService::kUserId);
  EXPECT_EQ(driver.allowClicks, 1);

  // Every signed step passed oauthlib's check, and the product values arrived intact.
  const auto requestToken = service.records("request_token");
  ASSERT_EQ(requestToken.size(), 1u);
  EXPECT_TRUE(requestToken[0].value("signature").toBool());
  EXPECT_EQ(param(requestToken[0], "x_oauth_tnwk_product_line_code"), kProductLine);
  EXPECT_EQ(param(requestToken[0], "x_oauth_tnwk_serial_number"), kSerial);
  for (const char* step : {"access_token", "user"}) {
    const auto records = service.records(step);
    ASSERT_EQ(records.size(), 1u) << step;
    EXPECT_TRUE(records[0].value("signature").toBool()) << step;
    EXPECT_EQ(records[0].value("status").toInt(), 200) << step;
  }
  EXPECT_EQ(service.records("user")[0].value("path").toString().toStdString(),
            "/api/accounts/v1/user/" + AccountService::kUserId);

  // The authorization page got the issued token (blanks, "+", "&", "%", "ö"
  // and all), the desktop view and the window's language.
  const auto authorize = service.records("authorize");
  ASSERT_EQ(authorize.size(), 1u);
  // The reply is form-encoded: "+" stands for a blank.
  const QString issued = QUrlQuery(requestToken[0].value("reply").toString().replace('+', "%20"))
                             .queryItemValue("oauth_token", QUrl::FullyDecoded);
  EXPECT_TRUE(issued.contains(QString::fromUtf8("tök en+&%")));
  EXPECT_EQ(param(authorize[0], "oauth_token"), issued);
  EXPECT_EQ(param(authorize[0], "viewmode"), "desktop");
  EXPECT_EQ(header(authorize[0], "Accept-Language"), "de-DE,en-US;q=0.5");
  ASSERT_EQ(service.records("allow").size(), 1u);
  EXPECT_EQ(header(service.records("allow")[0], "Accept-Language"), "de-DE,en-US;q=0.5");

  // The window took the page's size.
  EXPECT_EQ(windowAtAllow, pageAtAllow);
  EXPECT_GT(pageAtAllow.width(), 270);

  if (proxy) {
    EXPECT_NE(proxy->log().find("CONNECT accounts.vesk.test:" + std::to_string(service.port())),
              std::string::npos)
        << proxy->log();
  }
  expectNoSecretInDebugOutput(service);
}

INSTANTIATE_TEST_SUITE_P(Routes, WholeSignIn, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughProxy" : "Direct"; });

// The credentials inside the user's proxy variable answer a proxy that asks,
// for the OAuth calls and the window's pages alike, and never reach the log.
TEST_F(SignInTest, AProxyThatAsksGetsTheCredentialsOfTheProxyVariable) {
  vesk::testbench::AuthProxy proxy("signer", "Pr0xy-Secret");
  const std::string address = "http://signer:Pr0xy-Secret@127.0.0.1:" + std::to_string(proxy.port());
  setenv("https_proxy", address.c_str(), 1);
  setenv("http_proxy", address.c_str(), 1);
  AccountService service({false, {}, false});
  q7test::configureFor(service);
  WindowDriver driver(WindowDriver::Act::Allow);
  veskQ7Services signIn;
  EXPECT_TRUE(signIn.startAutentification());
  unsetenv("https_proxy");
  unsetenv("http_proxy");
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesNoError);
  EXPECT_EQ(signIn.GetOrduGuidString().toStdString(), AccountService::kGuid);
  EXPECT_EQ(driver.allowClicks, 1);
  EXPECT_NE(proxy.log().find("CONNECT accounts.vesk.test:" + std::to_string(service.port())),
            std::string::npos)
      << proxy.log();
  EXPECT_TRUE(q7test::debugLines().filter("Pr0xy-Secret").isEmpty());
  expectNoSecretInDebugOutput(service);
}

// ---------------------------------------------------------------------------

TEST_F(SignInTest, LoadingFrameAnimatesUntilTheRequestTokenTimesOut) {
  AccountService service({false, {"request_token=silent"}, false});
  // Long enough that a loaded machine samples the frames before it expires.
  q7test::configureFor(service, /*timeOutSeconds=*/6);

  WindowDriver driver(WindowDriver::Act::Nothing);
  std::vector<qint64> framesSeen;
  bool loadingShown = false;
  driver.onLoading = [&](QDialog* window) {
    loadingShown = true;
    QLabel* animation = q7test::animationOf(window);
    ASSERT_NE(animation, nullptr);
    for (int i = 0; i < 4; ++i) {
      QTest::qWait(110);
      framesSeen.push_back(animation->pixmap(Qt::ReturnByValue).toImage().cacheKey());
    }
    q7test::screenshot("loading-frame");
  };

  veskQ7Services signIn;
  signIn.setConnectingLabel("Connecting to your account...");
  EXPECT_FALSE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesNetworkError);
  EXPECT_TRUE(loadingShown);
  ASSERT_EQ(framesSeen.size(), 4u);
  EXPECT_NE(framesSeen[0], framesSeen[1]);
  EXPECT_NE(framesSeen[1], framesSeen[2]);
  if (QDialog* window = q7test::findSignInWindow()) {
    EXPECT_FALSE(window->isVisible());
  }
}

// ---------------------------------------------------------------------------
// Every error code the flow can reach.

struct FailureCase {
  FailureCase(const char* name, std::vector<std::string> replies, veskQ7ServicesError code)
      : name(name), replies(std::move(replies)), code(code) {}
  FailureCase& untrustedCertificate() {
    untrusted = true;
    return *this;
  }
  FailureCase& withIni(std::string lines) {
    iniLines = std::move(lines);
    return *this;
  }
  /// The case ends by the reply time-out: a short one keeps it quick. Every
  /// other case keeps the default (30 s), which no loaded machine reaches.
  FailureCase& endsByTimeOut() {
    timeOutSeconds = 2;
    return *this;
  }
  FailureCase& withoutWindow() {
    windowShown = false;
    return *this;
  }
  FailureCase& withEnvironment(const char* name, const char* value) {
    environment.emplace_back(name, value);
    return *this;
  }
  /// The debug output must hold a line with this text.
  FailureCase& logs(const char* text) {
    logLine = text;
    return *this;
  }

  const char* name;
  std::vector<std::string> replies;
  veskQ7ServicesError code;
  bool untrusted = false;
  std::string iniLines;
  bool windowShown = true;
  int timeOutSeconds = 0;
  std::vector<std::pair<const char*, const char*>> environment;
  const char* logLine = nullptr;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class Failures : public SignInTest, public ::testing::WithParamInterface<FailureCase> {};

const char* const kScriptedAllowPage =
    "authorize=body:<p style='width:300px'>Sign in <a id='allow' "
    "href='/OAuth/Allow?oauth_token=abc'>Allow</a></p>";

TEST_P(Failures, EndWithTheirCodeAndNoGuid) {
  const FailureCase& c = GetParam();
  AccountService service({false, c.replies, c.untrusted});
  q7test::configureFor(service, c.timeOutSeconds, c.iniLines);
  for (const auto& [name, value] : c.environment) setenv(name, value, 1);

  WindowDriver driver(WindowDriver::Act::Allow);
  veskQ7Services signIn;
  EXPECT_FALSE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), c.code);
  EXPECT_TRUE(signIn.GetOrduGuidString().isEmpty());
  EXPECT_EQ(driver.windowShown, c.windowShown);
  if (c.untrusted) {
    EXPECT_EQ(driver.pagesWithText, 0);
    EXPECT_TRUE(service.records().empty());
  }
  if (c.logLine != nullptr) {
    EXPECT_TRUE(std::any_of(q7test::debugLines().begin(), q7test::debugLines().end(),
                            [&](const QString& line) { return line.contains(QLatin1String(c.logLine)); }))
        << "no line with: " << c.logLine;
  }
  expectNoSecretInDebugOutput(service);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Failures,
    ::testing::Values(
        FailureCase("EmptyRequestTokenReply", {"request_token=empty"}, veskQ7ServicesNetworkError),
        FailureCase("UntrustedCertificate", {}, veskQ7ServicesNetworkError).untrustedCertificate(),
        FailureCase("MessageExpired", {"request_token=status:401:xoauth_problem=message_expired"},
                    veskQ7ServicesMessageExpired),
        FailureCase("TimestampMismatch",
                    {"request_token=body:xoauth_problem=system_error&xoauth_additional_error_info=timestamp_"
                     "mismatch"},
                    veskQ7ServicesMessageExpired),
        FailureCase("UnreadableExpiredProblem", {"request_token=body:xoauth_problem=message_expired&broken"},
                    veskQ7ServicesRequestError),
        FailureCase("OtherProblem", {"access_token=status:401:xoauth_problem=token_rejected"},
                    veskQ7ServicesRequestError),
        FailureCase("EmptyAccessTokenReply", {"access_token=empty"}, veskQ7ServicesNetworkError),
        FailureCase("SilentAccessToken", {"access_token=silent"}, veskQ7ServicesNetworkError).endsByTimeOut(),
        FailureCase("AllowPageFailsToLoad", {"allow=cut"}, veskQ7ServicesNetworkError).endsByTimeOut(),
        FailureCase("SilentUserRecord", {"user=silent"}, veskQ7ServicesNetworkError).endsByTimeOut(),
        FailureCase("UserRecordWithEmptyGuid", {"user=body:<User><OrduGuid></OrduGuid></User>"},
                    veskQ7ServicesRequestError),
        FailureCase("UserRecordNotXml", {"user=body:<User><OrduGuid>0f6a</OrduGuid>"},
                    veskQ7ServicesRequestError),
        FailureCase("ProblemAndGuidInOneReply",
                    {"user=body:xoauth_problem=message_expired&x=<User><OrduGuid>g</OrduGuid></User>"},
                    veskQ7ServicesMessageExpired),
        FailureCase("TemporaryTokenWithoutSecret",
                    {"request_token=body:oauth_token=abc&oauth_token_secret=", kScriptedAllowPage,
                     "allow=body:<p>Allowed</p>"},
                    veskQ7ServicesRequestUnauthorized),
        FailureCase("AccessTokenUrlNotValid", {}, veskQ7ServicesRequestEndpointError)
            .withIni("UserAccessTokens=not a url\n"),
        FailureCase("RequestTokenUrlNotValid", {}, veskQ7ServicesRequestEndpointError)
            .withIni("requestEndPoint=ftp://accounts.vesk.test/OAuth/RequestToken\n")
            .withoutWindow(),
        FailureCase("NoConsumerKey", {}, veskQ7ServicesRequestValidationError)
            .withEnvironment("VESK_CONSUMER_KEY", "")
            .withoutWindow(),
        // The fallback secret signs when the pass phrase is wrong: the service refuses the signature.
        FailureCase("WrongPassPhrase", {}, veskQ7ServicesRequestError)
            .withEnvironment("VESK_PASS_PHRASE", "wrong"),
        // Replies longer than the service sends end the sign-in as they arrive,
        // whether they announce their length or not; the time-out is far off.
        FailureCase("RequestTokenReplyPastItsBound", {"request_token=flood:100000"},
                    veskQ7ServicesNetworkError)
            .logs("request-token reply passed 16384 bytes"),
        FailureCase("AnnouncedLongAccessTokenReply", {"access_token=body:" + std::string(17000, 'a')},
                    veskQ7ServicesNetworkError)
            .logs("access-token reply passed 16384 bytes"),
        FailureCase("UserRecordPastItsBound", {"user=flood:300000"}, veskQ7ServicesNetworkError)
            .logs("signed reply passed 262144 bytes"),
        FailureCase("UserRecordNestedTooDeeply", {"user=deep:100"}, veskQ7ServicesRequestError)
            .logs("the user record was refused: nested too deeply"),
        // 280 KB: refused as it arrives, long before anything reads it.
        FailureCase("UserRecordOfFortyThousandLevels", {"user=deep:40000"}, veskQ7ServicesNetworkError)
            .logs("signed reply passed 262144 bytes"),
        FailureCase("NothingListens", {}, veskQ7ServicesNetworkError)
            .withIni("requestEndPoint=https://accounts.vesk.test:1/OAuth/RequestToken\n")),
    [](const auto& info) { return std::string(info.param.name); });

// Without TLS in the process (its TLS library has none of the functions) the
// sign-in has failed at construction: no window, no request, code 10.
TEST_F(SignInTest, WithoutTlsTheExampleHostFailsAtOnceWithCode10) {
  AccountService service({false, {}, false});
  q7test::configureFor(service);
  const vesk::testbench::ProgramResult run = vesk::testbench::runProgram(
      {"env", "LD_LIBRARY_PATH=" VESK_Q7_NO_TLS_DIR, "QT_QPA_PLATFORM=offscreen", VESK_SIGNIN_EXAMPLE},
      vesk::testbench::Milliseconds(60000));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "error 10\n") << run.err;
  EXPECT_TRUE(service.records().empty());
}

// ---------------------------------------------------------------------------

class Cancel : public SignInTest, public ::testing::WithParamInterface<WindowDriver::Act> {};

}  // namespace

namespace q7test {
void PrintTo(WindowDriver::Act act, std::ostream* out) {
  *out << (act == WindowDriver::Act::Close ? "close" : "escape");
}
}  // namespace q7test

namespace {

TEST_P(Cancel, ClosingTheWindowGivesCancelledByUser) {
  AccountService service({false, {}, false});
  q7test::configureFor(service);
  WindowDriver driver(GetParam());
  QString title = "unset";
  driver.onAuthorizationPage = [&](QDialog* window) { title = window->windowTitle(); };
  veskQ7Services signIn;  // no setter called
  EXPECT_FALSE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesCancelledByUser);
  EXPECT_TRUE(signIn.GetOrduGuidString().isEmpty());
  EXPECT_TRUE(signIn.GetUserIdString().isEmpty());

  // The defaults: empty product values, the en-US language, no title, no front-keeping.
  const auto requestToken = service.records("request_token");
  ASSERT_EQ(requestToken.size(), 1u);
  const QJsonObject params = requestToken[0].value("params").toObject();
  EXPECT_TRUE(params.contains("x_oauth_tnwk_product_line_code"));
  EXPECT_EQ(param(requestToken[0], "x_oauth_tnwk_product_line_code"), "");
  EXPECT_EQ(param(requestToken[0], "x_oauth_tnwk_serial_number"), "");
  EXPECT_EQ(header(service.records("authorize").at(0), "Accept-Language"), "en-US,en-US;q=0.5");
  EXPECT_EQ(title, "");
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancel, ::testing::Values(WindowDriver::Act::Close, WindowDriver::Act::Escape),
                         [](const auto& info) {
                           return info.param == WindowDriver::Act::Close ? "CloseButton" : "Escape";
                         });

// ---------------------------------------------------------------------------

// With the client's process id the window follows the client to the front;
// without one it stays behind. The test process plays the client.
class FollowsClient : public SignInTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FollowsClient, ToTheFrontOnlyWithItsProcessId) {
  const bool withPid = GetParam();
  AccountService service({false, {}, false});
  q7test::configureFor(service);
  vesk::platform::WindowSystem windows;
  ASSERT_TRUE(windows.available());

  vesk::testbench::ChildProcess::Options options;
  options.pipeStdout = true;
  vesk::testbench::ChildProcess client({VESK_Q7_CLIENT_WINDOW}, options);
  const std::optional<std::string> line = client.readLine();
  ASSERT_TRUE(line && line->rfind("window ", 0) == 0);
  const auto clientId = static_cast<vesk::platform::WindowId>(std::stoul(line->substr(7)));

  bool inFront = false;
  WindowDriver driver(WindowDriver::Act::Nothing);
  driver.onAuthorizationPage = [&](QDialog* window) {
    const auto own = static_cast<vesk::platform::WindowId>(window->winId());
    ASSERT_TRUE(q7test::waitFor(
        [&] { return windows.activate(clientId) && windows.activeWindow() == clientId; }, 20000));
    // Coming to the front is waited for generously; staying behind is watched for a while.
    inFront = q7test::waitFor([&] { return windows.activeWindow() == own; }, withPid ? 20000 : 800);
    q7test::screenshot(withPid ? "follows-client" : "stays-behind-client");
    window->close();
  };
  veskQ7Services signIn;
  if (withPid) signIn.setParentPID(client.pid());
  EXPECT_FALSE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesCancelledByUser);
  EXPECT_EQ(inFront, withPid);
}

INSTANTIATE_TEST_SUITE_P(ParentPid, FollowsClient, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Given" : "NotGiven"; });

// ---------------------------------------------------------------------------

// A dialog host signs in again and again in one process, each time with a new object.
TEST_F(SignInTest, OneProcessSignsInAgainAfterACancelledSignIn) {
  AccountService service({false, {}, false});
  q7test::configureFor(service);
  {
    WindowDriver driver(WindowDriver::Act::Close);
    veskQ7Services first;
    EXPECT_FALSE(first.startAutentification());
    EXPECT_EQ(first.GetErrorCode(), veskQ7ServicesCancelledByUser);
  }
  WindowDriver driver(WindowDriver::Act::Allow);
  veskQ7Services second;
  EXPECT_TRUE(second.startAutentification());
  EXPECT_EQ(second.GetOrduGuidString().toStdString(), AccountService::kGuid);
  EXPECT_EQ(service.records("request_token").size(), 2u);
}

TEST_F(SignInTest, ProblemPageRestartsTheFlow) {
  AccountService service({false, {"authorize=body:<p>xoauth_problem=token_rejected</p>"}, false});
  q7test::configureFor(service);
  WindowDriver driver(WindowDriver::Act::Allow);
  veskQ7Services signIn;
  EXPECT_TRUE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetOrduGuidString().toStdString(), AccountService::kGuid);
  EXPECT_EQ(service.records("request_token").size(), 2u);
  EXPECT_EQ(driver.allowClicks, 1);
}

// The Allow page hides the window; when it then shows a problem, the restart
// brings the window back so that the user can allow again (or close it).
TEST_F(SignInTest, ProblemOnTheAllowPageShowsTheWindowAgain) {
  AccountService service({false, {"allow=body:<p>xoauth_problem=token_expired</p>"}, false});
  q7test::configureFor(service);
  WindowDriver driver(WindowDriver::Act::Allow);
  veskQ7Services signIn;
  EXPECT_TRUE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesNoError);
  EXPECT_TRUE(driver.shownAgainAfterHiding);
  EXPECT_TRUE(driver.loadingWhenShownAgain);
  EXPECT_EQ(driver.allowClicks, 2);
  EXPECT_EQ(service.records("request_token").size(), 2u);
}

// The window's pages are held to the same certificate checks as the OAuth
// calls: an authorization page whose host is not trusted is never shown.
TEST_F(SignInTest, AnUntrustedPageIsNeverShown) {
  AccountService service({false, {}, false});
  AccountService untrusted({false, {}, /*untrustedCertificate=*/true});
  q7test::configureFor(
      service, 0,
      "userAuthURL=https://accounts.vesk.test:" + std::to_string(untrusted.port()) + "/OAuth/Authorize\n");
  WindowDriver driver(WindowDriver::Act::CloseAfterFirstLoad);
  veskQ7Services signIn;
  EXPECT_FALSE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesCancelledByUser);
  EXPECT_TRUE(signIn.GetOrduGuidString().isEmpty());
  EXPECT_EQ(driver.failedLoads, 1);
  EXPECT_EQ(driver.pagesWithText, 0);
  EXPECT_TRUE(untrusted.records().empty());
  EXPECT_TRUE(service.records("access_token").empty());
  EXPECT_FALSE(q7test::debugLines().filter("ssl errors").isEmpty());
}

// A page that merely names the Allow URL in its query is not the Allow page:
// the window neither hides nor asks for the access token there.
TEST_F(SignInTest, AllowUrlInAnotherPagesQueryIsNotTheAllowPage) {
  AccountService service(
      {false,
       {"authorize=body:<p style='width:300px'><a id='allow' href='/help?next=/OAuth/Allow'>Allow</a></p>"},
       false});
  q7test::configureFor(service, 0, "userAccessAllow=/OAuth/Allow\n");
  WindowDriver driver(WindowDriver::Act::Allow);
  // The decoy page (the service does not know it) has no Allow link: the user gives up there.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (driver.pagesWithText >= 2) {
      QDialog* window = q7test::findSignInWindow();
      if (window != nullptr && window->isVisible()) window->close();
    }
  });
  closer.start(50);
  veskQ7Services signIn;
  EXPECT_FALSE(signIn.startAutentification());
  EXPECT_EQ(signIn.GetErrorCode(), veskQ7ServicesCancelledByUser);
  EXPECT_EQ(driver.allowClicks, 1);
  EXPECT_TRUE(service.records("access_token").empty());
}

// ---------------------------------------------------------------------------

}  // namespace

void collectDebugLine(QtMsgType, const QMessageLogContext&, const QString& message) {
  q7test::debugLines().append(message);
  if (std::getenv("VESK_Q7_SHOW_DEBUG") != nullptr) std::fprintf(stderr, "debug: %s\n", qPrintable(message));
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const auto display = std::make_unique<vesk::testbench::DisplayServer>();
  q7test::gDisplay = display.get();
  // No OpenGL: the graphics driver it loads and unloads again leaves memory
  // that the sanitizer builds can no longer attribute.
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  qInstallMessageHandler(collectDebugLine);
  QApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  q7test::gDisplay = nullptr;
  return result;
}

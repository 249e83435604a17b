// The browser answers its proxy's challenge with the kept credentials, and
// only the proxy's; a refusal ends the load.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QNetworkProxy>
#include <QWebElement>
#include <QWebFrame>

#include "network/CredentialPrompt.h"
#include "testbench/auth_proxy.h"
#include "testbench/environment.h"
#include "testbench/http_server.h"
#include "wizard/ProxyAuthentication.h"
#include "wizard/WebBrowser.h"
#include "wizard_fixture.h"

using namespace vesk::enrolwise;
using namespace wizardtest;
using vesk::testbench::Response;

// Tests proxy sign-in at two levels: first the reference-counted site objects called directly,
// then whole wizard runs through a proxy that demands a password. The credentials set by
// keepProxyCredentials and Qt's application proxy are shared by the process, so a test sets them
// before use and the last one clears both. In a run, the start page's handler clicks a link, and
// the next page to arrive records its name and the stored error before closing the window.
TEST(ProxySite, FourObjectsShareOneIdentityAndOneCount) {
  IEW* site = new IEW;
  ISiteUnknown* objects[] = {site, site->serviceProvider()};
  for (ISiteUnknown* object : objects) {
    void* provider = nullptr;
    void* authenticate = nullptr;
    // Each successful query adds one reference to the common count, hence before + 2 whichever
    // object was asked. The two releases at the end of the loop bring it back.
    const int before = site->refCount();
    ASSERT_EQ(object->QueryInterface(InterfaceId::ServiceProvider, &provider), S_OK_);
    ASSERT_EQ(object->QueryInterface(InterfaceId::Authenticate, &authenticate), S_OK_);
    EXPECT_EQ(provider, site->serviceProvider());
    EXPECT_EQ(site->refCount(), before + 2);
    // Starts non-null so that the check below proves the failed query wrote null.
    void* none = &provider;
    EXPECT_EQ(object->QueryInterface(InterfaceId::Other, &none), E_NOINTERFACE_);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(InterfaceId::Unknown, nullptr), E_INVALIDARG_);
    static_cast<ISiteUnknown*>(provider)->Release();
    static_cast<ISiteUnknown*>(authenticate)->Release();
  }
  void* found = &found;
  EXPECT_EQ(site->serviceProvider()->QueryService(InterfaceId::Other, InterfaceId::ClientSite, &found),
            E_NOINTERFACE_);
  EXPECT_EQ(found, nullptr);
  // The first id is Other here as in the refused call above, so it is the second id that decides.
  ASSERT_EQ(site->serviceProvider()->QueryService(InterfaceId::Other, InterfaceId::Authenticate, &found),
            S_OK_);
  auto* authenticate = static_cast<ISiteAuthenticate*>(found);
  keepProxyCredentials(QString(), QString());
  void* window = &found;
  char16_t* user = nullptr;
  char16_t* password = nullptr;
  // A missing output pointer is refused before anything is written: window still holds its marker
  // afterwards.
  EXPECT_EQ(authenticate->Authenticate(&window, &user, nullptr), E_INVALIDARG_);
  EXPECT_EQ(window, &found);
  ASSERT_EQ(authenticate->Authenticate(&window, &user, &password), S_OK_);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(QString::fromUtf16(user), QString());
  EXPECT_EQ(QString::fromUtf16(password), QString());
  // The caller owns both returned texts and gives them back through freeTaskText.
  freeTaskText(user);
  freeTaskText(password);
  authenticate->Release();
  // The count reaches zero only if all references taken above were returned; the site is released,
  // not deleted.
  EXPECT_EQ(site->Release(), 0u);
}

TEST(ProxyAuthentication, AnswersOnlyTheProxyAndStopsAtARefusal) {
  vesk::testbench::AuthProxy proxy("walker", "s3cret");
  vesk::testbench::ScriptedHttpServer server;
  server.route("GET", "/open.html", Response::ok("<html><body>open</body></html>", "text/html"));
  Response guarded = Response::ok("<html><body>guarded</body></html>", "text/html");
  // The server wants the same name and password as the proxy. Had the browser offered the proxy's
  // credentials here, the page would open instead of ending in 401.
  guarded.basicAuth = vesk::testbench::BasicAuthChallenge{"walker", "s3cret"};
  server.route("GET", "/guarded.html", guarded);
  QNetworkProxy::setApplicationProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

  // An error above 0 must match exactly, -1 accepts any stored code from 400 up, and 0 leaves the
  // code unchecked.
  struct Row {
    const char* path;
    const char* password;
    QString reached;
    int error;
  } rows[] = {
      {"/open.html", "s3cret", QStringLiteral("open.html"), 0},
      {"/guarded.html", "s3cret", QStringLiteral("EWProcessingError.html"), 401},
      // The proxy's refusal status is its own (407 or 401): any refusal ends the load.
      {"/open.html", "wrong", QStringLiteral("EWProcessingError.html"), -1},
  };
  for (const Row& row : rows) {
    keepProxyCredentials(QStringLiteral("walker"), QString::fromLatin1(row.password));
    const QString target = QString::fromStdString(server.url(row.path, "www.vesk.test"));
    const QString resources = writePages(
        QString::fromStdString(vesk::testbench::TestHome::makeTempDir("pages").string()),
        {{"Start.html", page("Start", QStringLiteral("<a id=\"go\" href=\"%1\">go</a>").arg(target))},
         {"EWProcessingError.html", page("Processing error", "")}});
    QString reached;
    int stored = 0;
    // Whichever page comes after the start page ends the run.
    const auto arrive = [&](ScriptedHandler& h, const QString& url) {
      // Takes what follows the last slash, then drops the query: ".../EWProcessingError.html?p=x"
      // gives "EWProcessingError.html". A raw slash in the query would spoil this.
      reached = url.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0);
      stored = h.mpCPortalWnd->storedErrorCode();
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] { window->done(1); });
    };
    WizardDescription description;
    description.noInternetCheck = true;
    // Any page other than the start page gets this handler, so an unexpected page also ends the
    // run and shows up in reached.
    description.defaultHandler = [&] { return new ScriptedHandler(arrive); };
    bool started = false;
    auto* start = new ScriptedHandler([&](ScriptedHandler& h, const QString& url) {
      // If the start page comes up again, it counts as the arrival; clicking again could loop
      // forever.
      if (started) return arrive(h, url);
      started = true;
      CPortalWnd* window = h.mpCPortalWnd;
      later([window] {
        auto* view = static_cast<CWinBrowserWidget*>(window->browserWidget())->view();
        // Clicks the link inside the page, so the load starts as a navigation of the page itself.
        view->page()
            ->mainFrame()
            ->findFirstElement(QStringLiteral("#go"))
            .evaluateJavaScript(QStringLiteral("this.click()"));
      });
    });
    EXPECT_EQ(runWizard(resources, QStringLiteral("Start.html"), start, description), WizardFinished)
        << row.path;
    EXPECT_EQ(reached, row.reached) << row.path << " " << row.password;
    if (row.error > 0) {
      EXPECT_EQ(stored, row.error) << row.path;
    } else if (row.error < 0) {
      EXPECT_GE(stored, 400) << row.path;
    }
  }
  // The web server never saw the proxy's credentials.
  for (const auto& request : server.requests())
    EXPECT_EQ(request.header("Authorization"), std::string()) << request.target;
  // Later tests in this process would otherwise be sent to a proxy that ends with this test.
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  keepProxyCredentials(QString(), QString());
}

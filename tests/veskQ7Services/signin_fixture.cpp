#include "signin_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QLabel>
#include <QPoint>
#include <QTest>
#include <QUrlQuery>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <gtest/gtest.h>
#include <testbench/display_server.h>
#include <testbench/environment.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "enciphered_secret.h"

namespace q7test {

namespace fs = std::filesystem;
using vesk::testbench::ChildProcess;
using vesk::testbench::Milliseconds;

extern vesk::testbench::DisplayServer* gDisplay;

const std::string AccountService::kConsumerKey = "6b0f3c2a-9d41-4e7b-8a25-c3d1e0f9b7a6";
// Holds "&", a space, "+", "%" and a letter outside ASCII, so a secret that is not encoded
// correctly on the way into the signature gives a wrong one.
const std::string AccountService::kConsumerSecret = "s3cr&t +%\xc3\xa9-consumer-9f8e7d6c5b4a";
const std::string AccountService::kUserId = "7c1e2f40-0b7d-4a55-9d0e-3f8a6b2c9e11";
const std::string AccountService::kGuid = "0f6a1d2e-3b4c-4d5e-8f90-a1b2c3d4e5f6";

namespace {

const std::string kPassPhrase = "Only for tests: a pass phrase of exactly 57 characters!!";
const std::string kFallback = "111-222-333-444";

}  // namespace

// A static inside the function is created at the first call, so it can be used regardless of the
// order in which files initialise their globals. All callers share the one list.
QStringList& debugLines() {
  static QStringList lines;
  return lines;
}

fs::path screenshotFolder() {
  fs::path folder = VESK_Q7_SCREENSHOT_DIR;
  fs::create_directories(folder);
  return folder;
}

// Waits with qWait, which keeps the event loop running; a plain sleep would also stop the window,
// its timers and its network replies. The condition is checked once more after the last wait.
bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

void screenshot(const std::string& name) {
  if (gDisplay == nullptr) return;
  // Lets pending paint events run, so the picture shows the current state of the window.
  QApplication::processEvents();
  EXPECT_TRUE(gDisplay->screenshot(screenshotFolder() / (name + ".png"))) << name;
}

AccountService::AccountService(const Options& options)
    : folder_(vesk::testbench::TestHome::makeTempDir("accounts")) {
  // The self-signed certificate carries the same host name, so the missing trust in its issuer is
  // the only difference a client can object to.
  const vesk::testbench::ServerCertificate certificate =
      options.untrustedCertificate
          ? vesk::testbench::CertificateAuthority::selfSigned({"accounts.vesk.test"})
          : vesk::testbench::CertificateAuthority::run().issue({"accounts.vesk.test"});
  record_ = folder_ / "requests.jsonl";
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   VESK_ACCOUNT_SERVICE,
                                   "--cert",
                                   certificate.certificate.string(),
                                   "--key",
                                   certificate.key.string(),
                                   "--consumer-key",
                                   kConsumerKey,
                                   "--consumer-secret",
                                   kConsumerSecret,
                                   "--user-id",
                                   kUserId,
                                   "--guid",
                                   kGuid,
                                   "--record",
                                   record_.string()};
  if (options.trickyTokens) argv.push_back("--tricky-tokens");
  for (const std::string& reply : options.replies) argv.insert(argv.end(), {"--reply", reply});
  ChildProcess::Options childOptions;
  childOptions.pipeStdout = true;
  // Goes to a file so that the exception below can quote it, and so that no unread pipe can fill
  // up and block the server.
  childOptions.stderrFile = (folder_ / "stderr.log").string();
  process_ = std::make_unique<ChildProcess>(argv, childOptions);
  const std::optional<std::string> line = process_->readLine(Milliseconds(15000));
  // rfind with position 0 only tests whether the line begins with the word. No line within 15
  // seconds counts as a failed start.
  if (!line || line->rfind("listening ", 0) != 0) {
    throw std::runtime_error("the account service did not start: " +
                             vesk::testbench::readFile(folder_ / "stderr.log"));
  }
  // "listening " has 10 characters, so "listening 40123" gives 40123.
  port_ = static_cast<unsigned short>(std::stoi(line->substr(10)));
}

// Uses the name the certificate was issued for; an IP address here would fail the host name check.
std::string AccountService::baseUrl() const { return "https://accounts.vesk.test:" + std::to_string(port_); }

// Reads the whole file anew at each call, so a test sees all requests recorded up to that moment.
// A file that cannot be opened yields an empty list, and the empty piece after the last newline is
// skipped.
std::vector<QJsonObject> AccountService::records() const {
  std::vector<QJsonObject> out;
  QFile file(QString::fromStdString(record_.string()));
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
  }
  return out;
}

std::vector<QJsonObject> AccountService::records(const QString& step) const {
  std::vector<QJsonObject> out;
  for (const QJsonObject& record : records()) {
    if (record.value("step").toString() == step) out.push_back(record);
  }
  return out;
}

// Call it after the service has started, since the port is part of the address. The override file
// is written only when there is something to put in it; one that already exists is otherwise left
// alone.
void configureFor(const AccountService& service, int timeOutSeconds, const std::string& extraIniLines) {
  setenv("VESK_ACCOUNT_SERVICE_URL", service.baseUrl().c_str(), 1);
  setenv("VESK_CONSUMER_KEY", AccountService::kConsumerKey.c_str(), 1);
  setenv("VESK_CONSUMER_SECRET", encipher(AccountService::kConsumerSecret, kPassPhrase).c_str(), 1);
  setenv("VESK_PASS_PHRASE", kPassPhrase.c_str(), 1);
  setenv("VESK_FALLBACK_SECRET", kFallback.c_str(), 1);
  if (timeOutSeconds > 0 || !extraIniLines.empty()) {
    const fs::path ini = QFile::encodeName(QDir::tempPath() + "/veskQ7Services.ini").toStdString();
    std::string text = "[VeskQt_Sorrel]\n" + extraIniLines;
    // This is appended directly, so `extraIniLines` has to end with a newline, or its last line
    // and this one would run together.
    if (timeOutSeconds > 0) text += "secondstimeOut=" + std::to_string(timeOutSeconds) + "\n";
    vesk::testbench::writeFile(ini, text);
    // SignOnSettings ignores an override file that the group or others may write to.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Collects the texts that must not turn up in output: the fixed secrets, the enciphered form and
// the tokens this service has handed out so far. Call it after the sign-in, when those tokens are
// on record.
std::vector<std::string> secretsOf(const AccountService& service) {
  std::vector<std::string> out = {AccountService::kConsumerSecret, kPassPhrase, kFallback,
                                  encipher(AccountService::kConsumerSecret, kPassPhrase), "oauth_signature"};
  for (const QJsonObject& record : service.records()) {
    const QString step = record.value("step").toString();
    if (step != "request_token" && step != "access_token") continue;
    // QUrlQuery does not read "+" as a space, but a form-encoded reply means one, so it is
    // rewritten before parsing.
    const QUrlQuery reply(record.value("reply").toString().replace('+', "%20"));
    for (const auto& [name, value] : reply.queryItems(QUrl::FullyDecoded)) {
      if (name != "oauth_token" && name != "oauth_token_secret") continue;
      // The random part of each token: no form of it (raw, encoded, decoded) may show.
      const int cut = value.lastIndexOf('%');
      // For "ab%cdefghij" this keeps "cdefghij". Without a "%" the index is -1, and the whole
      // value is kept.
      const QString core = value.mid(cut + 1);
      // Shorter pieces could occur in harmless text by chance.
      if (core.size() >= 8) out.push_back(core.toStdString());
    }
  }
  return out;
}

WindowDriver::WindowDriver(Act act) : act_(act) {
  connect(&timer_, &QTimer::timeout, this, &WindowDriver::tick);
  timer_.start(50);
  // Installed on the application, the filter sees the events of all its objects, so it catches the
  // window's first show before the timer has found it.
  qApp->installEventFilter(this);
}

WindowDriver::~WindowDriver() { qApp->removeEventFilter(this); }

bool WindowDriver::eventFilter(QObject* watched, QEvent* event) {
  // Objects being destroyed get events too: only a live, shown widget is asked its class.
  if (event->type() == QEvent::Show && qstrcmp(watched->metaObject()->className(), "VeskQ7Dialog") == 0) {
    if (hiddenOnce_ && !shownAgainAfterHiding) {
      shownAgainAfterHiding = true;
      QFrame* loading = loadingFrameOf(static_cast<QDialog*>(watched));
      // isHidden tells whether the frame itself was hidden, whatever the state of the window
      // around it.
      loadingWhenShownAgain = loading != nullptr && !loading->isHidden();
    }
    windowShown = true;
    shownWindow_ = watched;
  } else if (event->type() == QEvent::Hide && watched == shownWindow_) {
    hiddenOnce_ = true;
  }
  // The filter only watches; returning true would keep the event from its receiver.
  return false;
}

QWebView* webViewOf(QDialog* window) { return window->findChild<QWebView*>("webView"); }

QFrame* loadingFrameOf(QDialog* window) { return window->findChild<QFrame*>("mpLoadingFrame"); }

// Compares the class name as text, so the test needs no declaration of that class. A subclass
// would not match.
QLabel* animationOf(QDialog* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (qstrcmp(label->metaObject()->className(), "LoadingPage") == 0) return label;
  }
  return nullptr;
}

QDialog* findSignInWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qstrcmp(widget->metaObject()->className(), "VeskQ7Dialog") == 0)
      return qobject_cast<QDialog*>(widget);
  }
  return nullptr;
}

// Runs once per window. Failed loads are just counted; a successful one marks the page as fresh,
// which allows tick to act on it.
void WindowDriver::attach(QDialog* window) {
  window_ = window;
  connect(webViewOf(window), &QWebView::loadFinished, this, [this](bool ok) {
    if (!ok) ++failedLoads;
    if (!ok || !window_) return;
    if (!webViewOf(window_)->page()->mainFrame()->toPlainText().isEmpty()) ++pagesWithText;
    freshPage_ = true;
  });
}

// Runs every 50 ms and returns early until the state it waits for is reached, so each step is
// simply tried again at the next tick.
void WindowDriver::tick() {
  if (!window_) {
    if (QDialog* window = findSignInWindow()) attach(window);
    if (!window_) return;
  }
  QDialog* window = window_;
  if (!window->isVisible()) return;
  if (!loadingSeen_ && loadingFrameOf(window)->isVisible()) {
    // Set before the callback, because a callback that runs the event loop, as screenshot does,
    // can bring tick in again.
    loadingSeen_ = true;
    if (onLoading) onLoading(window);
  }
  if (act_ == Act::CloseAfterFirstLoad) {
    // A failed load counts too, so the window is also closed when the page never arrives.
    const bool loaded = failedLoads > 0 || pagesWithText > 0;
    if (loaded && !acted_) window->close();
    acted_ = acted_ || loaded;
    return;
  }
  if (!freshPage_) return;
  QWebFrame* frame = webViewOf(window)->page()->mainFrame();
  const QWebElement allow = frame->findFirstElement("#allow");
  // freshPage_ stays set when this returns, so a page still hidden behind the loading frame gets
  // its turn once it is visible.
  if (allow.isNull() || !webViewOf(window)->isVisible()) return;
  // Cleared before acting, so each loaded page is handled once.
  freshPage_ = false;
  if (!authorizationSeen_) {
    authorizationSeen_ = true;
    if (onAuthorizationPage) onAuthorizationPage(window);
  }
  switch (act_) {
    case Act::Allow: {
      // The element's position counts from the top of the page and the click from the top of the
      // view: a centre at 700 on a page scrolled by 200 is clicked at 500.
      const QPoint centre = allow.geometry().center() - frame->scrollPosition();
      // There is no acted_ check here: if the service shows the page again, it is allowed again,
      // and the count tells how often.
      ++allowClicks;
      QTest::mouseClick(webViewOf(window), Qt::LeftButton, Qt::NoModifier, centre);
      break;
    }
    case Act::Close:
      if (!acted_) window->close();
      acted_ = true;
      break;
    case Act::Escape:
      if (!acted_) QTest::keyClick(window, Qt::Key_Escape);
      acted_ = true;
      break;
    // Handled before the switch, so this label is not reached with that act.
    case Act::CloseAfterFirstLoad:
    case Act::Nothing:
      break;
  }
}

}  // namespace q7test

#pragma once
// The account-service stand-in, a driver that acts in the real sign-in window
// like a user, and the debug output of the process under test.

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <testbench/certificates.h>
#include <testbench/process.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QFrame;
class QLabel;
class QWebView;

namespace q7test {

/// Every line the process wrote to the Qt debug stream since start-up.
QStringList& debugLines();

/// Where the screenshots go (kept after the test run).
std::filesystem::path screenshotFolder();

/// Processes events until `condition` holds (true) or `ms` pass (false).
bool waitFor(const std::function<bool()>& condition, int ms = 3000);

/// Takes a screenshot of the whole display into the screenshot folder.
void screenshot(const std::string& name);

/// The account service (tests/support/services/account_service.py) on a free port.
class AccountService {
 public:
  struct Options {
    bool trickyTokens = false;
    std::vector<std::string> replies;  ///< STEP=REPLY, see the service's --help
    bool untrustedCertificate = false;
  };
  explicit AccountService(const Options& options);

  /// "https://accounts.vesk.test:PORT"
  std::string baseUrl() const;
  unsigned short port() const { return port_; }
  /// The requests received, one object each (step, method, params, headers, signature, reply...).
  std::vector<QJsonObject> records() const;
  std::vector<QJsonObject> records(const QString& step) const;

  static const std::string kConsumerKey;
  static const std::string kConsumerSecret;
  static const std::string kUserId;
  static const std::string kGuid;

 private:
  std::filesystem::path folder_;
  std::filesystem::path record_;
  std::unique_ptr<vesk::testbench::ChildProcess> process_;
  unsigned short port_ = 0;
};

/// Points the library's settings at `service`: base URL, consumer key, the
/// enciphered consumer secret (made now, under a test pass phrase), and an
/// override file with the reply time-out in seconds (0: none written).
void configureFor(const AccountService& service, int timeOutSeconds = 0,
                  const std::string& extraIniLines = {});

/// The values that must never appear in the debug output: the credentials and
/// every token and token secret the service issued.
std::vector<std::string> secretsOf(const AccountService& service);

/// The parts of the sign-in window, found through Qt alone (the window's own
/// class lives inside the library).
QWebView* webViewOf(QDialog* window);
QFrame* loadingFrameOf(QDialog* window);
QLabel* animationOf(QDialog* window);
/// The sign-in window when it exists.
QDialog* findSignInWindow();

/// Acts in the sign-in window while startAutentification() runs.
class WindowDriver : public QObject {
  Q_OBJECT

 public:
  enum class Act {
    Allow,                ///< clicks "Allow" on each authorization page, with the mouse
    Close,                ///< closes the window once it shows a page, as its close button does
    Escape,               ///< presses Escape once the window shows a page
    CloseAfterFirstLoad,  ///< closes the window once a page has finished loading, well or not
    Nothing,
  };
  explicit WindowDriver(Act act);
  ~WindowDriver() override;

  /// Called once while the loading frame shows, and once on the first authorization page.
  std::function<void(QDialog*)> onLoading;
  bool eventFilter(QObject* watched, QEvent* event) override;
  std::function<void(QDialog*)> onAuthorizationPage;

  int allowClicks = 0;
  int pagesWithText = 0;     ///< pages that finished loading with some text
  int failedLoads = 0;       ///< pages that failed to load
  bool windowShown = false;  ///< the sign-in window was shown at some time
  bool shownAgainAfterHiding = false;
  bool loadingWhenShownAgain = false;  ///< the loading frame was up when it was shown again

 private:
  void tick();
  void attach(QDialog* window);

  Act act_;
  QTimer timer_;
  QPointer<QDialog> window_;
  bool freshPage_ = false;
  bool loadingSeen_ = false;
  bool authorizationSeen_ = false;
  bool hiddenOnce_ = false;
  const QObject* shownWindow_ = nullptr;  // compared, never dereferenced
  bool acted_ = false;
};

}  // namespace q7test

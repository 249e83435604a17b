#pragma once
// The browser widget on the embedded web engine: pages, their events, the
// document access and the network manager whose proxy challenges it answers.

#include <Enrolwise/BrowserWidget.h>

#include <chrono>

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebPage>
#include <QWebView>

class QVBoxLayout;

namespace vesk::enrolwise {

class CWinBrowserWidget;
class ISiteServiceProvider;

/// The page of the embedded view: turns navigation requests and failed loads
/// into the widget's events.
class CWizardWebPage : public QWebPage {
  Q_OBJECT
 public:
  explicit CWizardWebPage(CWinBrowserWidget* owner);
  bool supportsExtension(Extension extension) const override;
  bool extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output) override;
  /// While set, the page's own steps through its history (Back, Forward) are
  /// not taken; every other action is.
  void setHistoryStepsBlocked(bool blocked) { mHistoryStepsBlocked = blocked; }
  void triggerAction(WebAction action, bool checked = false) override;
  /// A press of a key or a mouse button in the view: it allows one hand-off of
  /// a new window's address to the desktop.
  void userActed() { mHandOffAllowed = true; }

 protected:
  bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
                               NavigationType type) override;

 private:
  CWinBrowserWidget* mOwner;
  bool mHistoryStepsBlocked = false;
  bool mHandOffAllowed = false;
};

/// Keyboard message numbers of the key routing rule.
enum KeyMessage : int {
  KeyDownMessage = 0x100,
  KeyUpMessage = 0x101,
  SystemKeyDownMessage = 0x104,  ///< a key pressed with Alt
  SystemKeyUpMessage = 0x105,
};

/// The hosted view, with its own key routing.
class CWinWebBrowserControl : public QWebView {
 public:
  explicit CWinWebBrowserControl(QWidget* parent) : QWebView(parent) {}

  /// Whether a key goes to the browser's whole key handling, its shortcuts
  /// included: true for the keyboard messages 0x100 to 0x109, except the arrow
  /// keys (key codes 0x25 to 0x28) in any of them and the key-down of Backspace
  /// (8). Those, and every other message, get the plain handling: they edit
  /// fields and scroll, but never step through the page history, so that no
  /// key takes the wizard back past its page handlers.
  bool translateKeyEvent(int message, int keycode) const;
  /// The message number and key code of a Qt key event.
  static int keyMessage(const QKeyEvent& event);
  static int keyCode(const QKeyEvent& event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void route(QKeyEvent* event);
};

class CWinBrowserWidget : public CBrowserWidget {
  Q_OBJECT
 public:
  CWinBrowserWidget();
  ~CWinBrowserWidget() override;

  void navigate(QString url) override;
  void refresh() override;
  IContentController* createContentController() override;
  bool print() override;
  int sendMail(const QString& to, const QString& subject, const QString& body,
               const QString& attachment) override;
  void resize(int width, int height) override;
  void confirmWindow(const QString& title) override;
  void hideScrollBars(bool hide) override;

  /// Loads `url` at once: the navigation event arrives before this returns.
  void navigateNow(const QString& url);
  /// Replaces the network manager of the pages (the widget takes ownership).
  void setNetworkAccessManager(QNetworkAccessManager* manager);
  CWinWebBrowserControl* view() const { return mpAxBrowser; }

  // From the page.
  bool beforeNavigate(const QUrl& url);
  void mainLoadFailed(const QUrl& url, int status);

 private slots:
  void slotDocumentComplete(bool ok);
  void slotReplyFinished(QNetworkReply* reply);

 private:
  void adoptManager(QNetworkAccessManager* manager);

  CWinWebBrowserControl* mpAxBrowser = nullptr;
  QVBoxLayout* mpBrowserLayout = nullptr;
  bool mHideScrollBars = false;
  bool mClosing = false;  // the page and its loads are being torn down
  bool mAuthenticationOffered = false;
  ISiteServiceProvider* mpAuthenticationService = nullptr;
  QSet<QString> mAnsweredProxies;
  // The document request of the main frame's current load and how it ended.
  bool mExpectDocumentReply = false;
  QPointer<QNetworkReply> mDocumentReply;
  QUrl mLoadUrl;
  bool mLoadFailed = false;
  int mLoadStatus = 0;
};

/// Whether a link that asks for a new window may go to the desktop's handler:
/// an http, https or mailto address.
bool isWebOrMailAddress(const QUrl& url);

/// The status of a failed main-page load, in the ranges the browser widget's
/// sigNavigateError documents, from the engine's error domain and number.
int navigationErrorStatus(QWebPage::ErrorDomain domain, int error);

/// The wizard's browser widget, made without a parent (`parent` is not used:
/// the window adopts the widget into its layout); null when it cannot be made.
CWinBrowserWidget* createBrowserWidget(QWidget* parent);

/// How long sendMail waits for the desktop's mail opener: one that fails does
/// so well within it; one still running has opened a composer.
inline constexpr std::chrono::milliseconds kMailOpenerGrace{1500};

/// Result of sendMail's test of its texts: 0, or 1010 to 1013 for the last of
/// to, subject, body and attachment that holds a character above U+00FF.
int mailTextCheck(const QString& to, const QString& subject, const QString& body, const QString& attachment);
/// The UTF-8 form of `text` cut to fit a field of `width` bytes with its
/// terminating zero, never inside a character.
QByteArray mailField(const QString& text, int width);

}  // namespace vesk::enrolwise

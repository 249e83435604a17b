#include "wizard/WebBrowser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAuthenticator>
#include <QDesktopServices>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegExp>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>
#include <new>

#include "platform/mail.h"
#include "wizard/ProxyAuthentication.h"
#include "wizard/WebContentController.h"

namespace vesk::enrolwise {

CBrowserWidget::~CBrowserWidget() = default;

void CBrowserWidget::confirmWindow(const QString&) {}

void CBrowserWidget::hideScrollBars(bool) {}

CWizardWebPage::CWizardWebPage(CWinBrowserWidget* owner) : QWebPage(owner), mOwner(owner) {}

bool isWebOrMailAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto");
}

bool CWizardWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
                                             NavigationType type) {
  // A link that asks for a new window ("_blank", or a target no frame has)
  // comes without a frame. It is no navigation of the wizard's page: the
  // window and its handler are not told, and no window opens. A web or mail
  // address goes to the desktop's own handler, once for each press of a key
  // or mouse button, so that a page's script cannot start one opener after
  // another. Anything else is refused: odd schemes, through which a page
  // could start other programs, and forms, which would hand what the user
  // typed to the desktop's browser past the page's handler.
  if (!frame) {
    const bool form = type == NavigationTypeFormSubmitted || type == NavigationTypeFormResubmitted;
    if (!form && mHandOffAllowed && isWebOrMailAddress(request.url())) {
      mHandOffAllowed = false;
      QDesktopServices::openUrl(request.url());
    }
    return false;
  }
  // Frames navigate on their own; the wizard follows its main page only.
  if (frame != mainFrame()) return true;
  return mOwner->beforeNavigate(request.url());
}

void CWizardWebPage::triggerAction(WebAction action, bool checked) {
  if (mHistoryStepsBlocked && (action == Back || action == Forward)) return;
  QWebPage::triggerAction(action, checked);
}

bool CWinWebBrowserControl::translateKeyEvent(int message, int keycode) const {
  if (message < 0x100 || message > 0x109) return false;
  if (keycode >= 0x25 && keycode <= 0x28) return false;
  if (message == KeyDownMessage && keycode == 0x08) return false;
  return true;
}

int CWinWebBrowserControl::keyMessage(const QKeyEvent& event) {
  const bool press = event.type() == QEvent::KeyPress;
  if (event.modifiers() & Qt::AltModifier) return press ? SystemKeyDownMessage : SystemKeyUpMessage;
  return press ? KeyDownMessage : KeyUpMessage;
}

int CWinWebBrowserControl::keyCode(const QKeyEvent& event) {
  const int key = event.key();
  switch (key) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Delete:
      return 0x2E;
    default:
      // Letters, digits and the blank have the same codes in both tables.
      if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
          key == Qt::Key_Space)
        return key;
      return 0;
  }
}

void CWinWebBrowserControl::mousePressEvent(QMouseEvent* event) {
  if (auto* page = qobject_cast<CWizardWebPage*>(this->page())) page->userActed();
  QWebView::mousePressEvent(event);
}

void CWinWebBrowserControl::route(QKeyEvent* event) {
  auto* page = qobject_cast<CWizardWebPage*>(this->page());
  if (page && event->type() == QEvent::KeyPress) page->userActed();
  const bool whole = translateKeyEvent(keyMessage(*event), keyCode(*event));
  if (page && !whole) page->setHistoryStepsBlocked(true);
  if (event->type() == QEvent::KeyPress)
    QWebView::keyPressEvent(event);
  else
    QWebView::keyReleaseEvent(event);
  if (page) page->setHistoryStepsBlocked(false);
}

void CWinWebBrowserControl::keyPressEvent(QKeyEvent* event) { route(event); }

void CWinWebBrowserControl::keyReleaseEvent(QKeyEvent* event) { route(event); }

int navigationErrorStatus(QWebPage::ErrorDomain domain, int error) {
  switch (domain) {
    case QWebPage::Http:
      return error;
    case QWebPage::QtNetwork:
      return -qAbs(error);
    default:
      // The engine's own numbers start at 100 too: a blocked port (103) must
      // not read as a network error (103, proxy not found).
      return -(kEngineErrorBase + qAbs(error));
  }
}

bool CWizardWebPage::supportsExtension(Extension extension) const { return extension == ErrorPageExtension; }

bool CWizardWebPage::extension(Extension extension, const ExtensionOption* option, ExtensionReturn*) {
  if (extension != ErrorPageExtension) return false;
  const auto* error = static_cast<const ErrorPageExtensionOption*>(option);
  if (error->frame != mainFrame()) return false;
  if (error->domain == QtNetwork && error->error == QNetworkReply::OperationCanceledError) return false;
  mOwner->mainLoadFailed(error->url, navigationErrorStatus(error->domain, error->error));
  return false;
}

CWinBrowserWidget::CWinBrowserWidget() {
  mpAxBrowser = new CWinWebBrowserControl(this);
  mpAxBrowser->setObjectName(QStringLiteral("mpAxBrowser"));
  mpAxBrowser->setPage(new CWizardWebPage(this));
  mpBrowserLayout = new QVBoxLayout(this);
  mpBrowserLayout->setContentsMargins(0, 0, 0, 0);
  mpBrowserLayout->setSpacing(0);
  mpBrowserLayout->addWidget(mpAxBrowser);
  adoptManager(mpAxBrowser->page()->networkAccessManager());
  connect(mpAxBrowser->page()->mainFrame(), &QWebFrame::loadFinished, this,
          &CWinBrowserWidget::slotDocumentComplete);
}

CWinBrowserWidget::~CWinBrowserWidget() {
  // A page deleted while it loads ends its load, and its replies finish, on
  // the way out: the view and the page go while this widget is still whole,
  // and what they report then is not passed on.
  mClosing = true;
  QPointer<QWebPage> page = mpAxBrowser->page();
  delete mpAxBrowser;
  mpAxBrowser = nullptr;
  delete page.data();
}

CWinBrowserWidget* createBrowserWidget(QWidget*) { return new (std::nothrow) CWinBrowserWidget; }

void CWinBrowserWidget::setNetworkAccessManager(QNetworkAccessManager* manager) {
  mpAxBrowser->page()->setNetworkAccessManager(manager);
  manager->setParent(this);
  adoptManager(manager);
}

void CWinBrowserWidget::adoptManager(QNetworkAccessManager* manager) {
  connect(manager, &QNetworkAccessManager::finished, this, &CWinBrowserWidget::slotReplyFinished,
          Qt::UniqueConnection);
  connect(manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
          [this](const QNetworkProxy& proxy, QAuthenticator* authenticator) {
            answerProxyChallenge(mpAuthenticationService, proxy, authenticator, mAnsweredProxies);
          });
  // Web servers that ask for credentials are never answered with the proxy's.
}

void CWinBrowserWidget::navigate(QString url) {
  // Deferred: a handler or the window may call this from inside the browser's
  // own event, which must not be entered again before it has returned.
  QPointer<CWinWebBrowserControl> view = mpAxBrowser;
  QTimer::singleShot(0, this, [view, url] {
    if (view) view->load(QUrl(url, QUrl::TolerantMode));
  });
}

void CWinBrowserWidget::navigateNow(const QString& url) { mpAxBrowser->load(QUrl(url, QUrl::TolerantMode)); }

void CWinBrowserWidget::refresh() { mpAxBrowser->reload(); }

IContentController* CWinBrowserWidget::createContentController() {
  return new CWinContentController(mpAxBrowser->page()->mainFrame());
}

bool CWinBrowserWidget::print() {
  QWebFrame* frame = mpAxBrowser->page()->mainFrame();
  if (!frame || frame->url().isEmpty()) return false;
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  frame->print(&printer);
  return true;
}

int mailTextCheck(const QString& to, const QString& subject, const QString& body, const QString& attachment) {
  const QRegExp wide(QStringLiteral("[\\x0100-\\xffff]"));
  int result = 0;
  if (wide.indexIn(to) != -1) result = 1010;
  if (wide.indexIn(subject) != -1) result = 1011;
  if (wide.indexIn(body) != -1) result = 1012;
  if (wide.indexIn(attachment) != -1) result = 1013;
  return result;
}

QByteArray mailField(const QString& text, int width) {
  QByteArray bytes = text.toUtf8();
  if (bytes.size() <= width - 1) return bytes;
  int cut = width - 1;
  // Back off continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  bytes.truncate(cut);
  return bytes;
}

int CWinBrowserWidget::sendMail(const QString& to, const QString& subject, const QString& body,
                                const QString& attachment) {
  if (const int refused = mailTextCheck(to, subject, body, attachment)) return refused;
  platform::Mail mail;
  // No recipient yet: the mail program opens the mail for the user to address.
  if (!to.isEmpty()) mail.to.push_back(mailField(to, 128).toStdString());
  mail.subject = mailField(subject, 512).toStdString();
  mail.body = mailField(body, 4096).toStdString();
  if (!attachment.isEmpty()) {
    // A bare file name names no file to attach, as the attachment error says.
    if (!attachment.contains(QLatin1Char('/'))) return 11;
    mail.attachments.push_back(mailField(attachment, 260).toStdString());
  }
  // An opener still running after the grace has opened a composer, which stays
  // until the user is done with it. Meanwhile the window keeps drawing and its
  // timers run; what the user types waits for the answer.
  const platform::MailHandOff handOff = platform::handToMailProgram(
      mail, kMailOpenerGrace, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  return handOff == platform::MailHandOff::HandedOver ? 0 : 1000;
}

void CWinBrowserWidget::resize(int width, int height) { mpAxBrowser->resize(width, height); }

void CWinBrowserWidget::confirmWindow(const QString& title) {
  const QString wanted = title.left(259);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowTitle() != wanted) continue;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (button->text() != QLatin1String("&Yes")) continue;
      window->activateWindow();
      button->setFocus();
      button->click();
      return;
    }
  }
}

void CWinBrowserWidget::hideScrollBars(bool hide) { mHideScrollBars = hide; }

bool CWinBrowserWidget::beforeNavigate(const QUrl& url) {
  if (mClosing) return false;
  if (!mAuthenticationOffered) {
    mpAuthenticationService = authenticationServiceToOffer();
    mAuthenticationOffered = true;
  }
  bool cancel = false;
  emit sigBeforeNavigate2(url.toString(QUrl::FullyEncoded), cancel);
  if (cancel) return false;
  mExpectDocumentReply = true;
  mDocumentReply = nullptr;
  mLoadUrl = url;
  mLoadFailed = false;
  mLoadStatus = 0;
  return true;
}

void CWinBrowserWidget::mainLoadFailed(const QUrl& url, int status) {
  if (mLoadFailed) return;
  mLoadFailed = true;
  mLoadUrl = url;
  mLoadStatus = status;
}

void CWinBrowserWidget::slotReplyFinished(QNetworkReply* reply) {
  if (mClosing) return;
  QWebFrame* main = mpAxBrowser->page()->mainFrame();
  if (reply->request().originatingObject() != main) return;
  if (!mDocumentReply) {
    if (!mExpectDocumentReply) return;
    mExpectDocumentReply = false;
    mDocumentReply = reply;
  } else if (mDocumentReply != reply) {
    return;
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 300 && status < 400 &&
      reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
    // The engine follows the redirection with a new request for the document.
    mDocumentReply = nullptr;
    mExpectDocumentReply = true;
    return;
  }
  if (status >= 400)
    mainLoadFailed(reply->url(), status);
  else if (reply->error() != QNetworkReply::NoError &&
           reply->error() != QNetworkReply::OperationCanceledError)
    mainLoadFailed(reply->url(), -int(reply->error()));
}

void CWinBrowserWidget::slotDocumentComplete(bool ok) {
  if (mClosing) return;
  QWebFrame* main = mpAxBrowser->page()->mainFrame();
  if (mLoadFailed) {
    mLoadFailed = false;
    bool cancel = false;
    emit sigNavigateError(mLoadUrl.toString(QUrl::FullyEncoded), mLoadStatus, cancel);
    return;
  }
  if (!ok) return;
  // The frame keeps its policy from page to page: each completed page gets
  // the one the flag asks for, so that clearing it brings the bars back.
  const Qt::ScrollBarPolicy policy = mHideScrollBars ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  main->setScrollBarPolicy(Qt::Vertical, policy);
  main->setScrollBarPolicy(Qt::Horizontal, policy);
  emit sigDocumentComplete(main->url().toString(QUrl::FullyEncoded));
}

}  // namespace vesk::enrolwise

/*
 * Runs a sign-in window with two faces in one layout, a loading frame and a web view.
 * setPageToShow() starts a load; loadFinished() then swaps the frame for the view and fits the
 * window to the page, or goes back to the frame and emits processReplay() when the page reports a
 * problem. The Allow page hides the window as soon as its address appears and emits
 * verificationReceived() once loaded. Delegated link clicks reach LinkClicked(), which needs the
 * flag set by eventFilter() before it passes an address to the desktop.
 */
#include "VeskQ7Dialog.h"

#include <platform/foreground_window.h>
#include <qtls/defaultssl.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include "LoadingPage.h"
#include "SignOnSettings.h"
#include "VeskNetworkAccessManager.h"
#include "page_rules.h"

namespace {

/// The window's size while it shows the loading frame.
const QSize kLoadingSize(270, 280);

}  // namespace

VeskQ7Dialog::VeskQ7Dialog() : QDialog(nullptr) {
  // Has to come first: the connections and the animation below use the widgets it creates.
  buildForm();
  vesk::qtls::configureDefaultSsl();

  connect(webView_, &QWebView::loadProgress, this, &VeskQ7Dialog::onLoadProgress);
  connect(webView_, &QWebView::loadFinished, this, &VeskQ7Dialog::loadFinished);
  connect(webView_, &QWebView::urlChanged, this, &VeskQ7Dialog::onUrlChanged);
  webView_->setContextMenuPolicy(Qt::NoContextMenu);

  page_ = std::make_unique<QWebPage>();
  page_->setForwardUnsupportedContent(true);
  // With this policy the page does not follow a non-local link itself but reports it through
  // linkClicked, so LinkClicked() must do the loading.
  page_->setLinkDelegationPolicy(QWebPage::DelegateExternalLinks);
  connect(webView_, &QWebView::linkClicked, this, &VeskQ7Dialog::LinkClicked);
  webView_->installEventFilter(this);
  webView_->setContentsMargins(0, 0, 0, 0);
  webView_->setPage(page_.get());
  // settings() belongs to the view's current page, so this has to follow setPage().
  webView_->settings()->setAttribute(QWebSettings::PluginsEnabled, true);

  // The page is the parent and deletes the manager with itself. It must be installed before the
  // first load, as QtWebKit does not support changing it after the page has used one.
  auto* network = new VeskNetworkAccessManager(this, page_.get());
  page_->setNetworkAccessManager(network);
  connect(network, &QNetworkAccessManager::sslErrors, this, &VeskQ7Dialog::handleSslErrors);

  // A title bar with only a close button, where the window manager follows the hints.
  setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(kLoadingSize);

  animation_ = new LoadingPage(mpLoadingFrame_);
  // The placeholder only kept cell (1, 1) for the animation, which takes over the same cell.
  mpLoadingFrameGridLayout_->removeWidget(mpProgressMeterPlaceHolder_);
  mpLoadingFrameGridLayout_->addWidget(animation_, 1, 1, Qt::AlignCenter);
  delete mpProgressMeterPlaceHolder_;
  mpProgressMeterPlaceHolder_ = nullptr;

  mpLoadingLabel_->setText(QString());
  animation_->start();
}

// Members are destroyed before the base class deletes the child widgets, so page_ goes while
// webView_ still exists.
VeskQ7Dialog::~VeskQ7Dialog() {
  if (bringToFrontTimer_) bringToFrontTimer_->stop();
  bringToFrontTimer_.reset();
  // The view must not outlive its page's use: detach before the page goes.
  webView_->setPage(nullptr);
}

void VeskQ7Dialog::buildForm() {
  if (objectName().isEmpty()) setObjectName("Dialog");
  setWindowModality(Qt::ApplicationModal);
  resize(410, 343);

  verticalLayout_ = new QVBoxLayout(this);
  verticalLayout_->setSpacing(0);
  verticalLayout_->setContentsMargins(0, 0, 0, 0);

  mpLoadingFrame_ = new QFrame(this);
  mpLoadingFrame_->setObjectName("mpLoadingFrame");
  mpLoadingFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  QPalette palette = mpLoadingFrame_->palette();
  // Setting all three groups keeps the frame white when the window loses focus or is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
    palette.setColor(group, QPalette::Window, QColor(255, 255, 255));
  }
  mpLoadingFrame_->setPalette(palette);
  mpLoadingFrame_->setAutoFillBackground(true);
  mpLoadingFrame_->setFrameShape(QFrame::NoFrame);
  mpLoadingFrame_->setFrameShadow(QFrame::Plain);
  mpLoadingFrame_->setLineWidth(0);

  verticalLayout_2_ = new QVBoxLayout(mpLoadingFrame_);
  verticalLayout_2_->setSpacing(0);
  verticalLayout_2_->setContentsMargins(0, 0, 0, 0);

  mpHeaderLabel_ = new QLabel(mpLoadingFrame_);
  mpHeaderLabel_->setObjectName("mpHeaderLabel");
  mpHeaderLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  mpHeaderLabel_->setLineWidth(0);
  mpHeaderLabel_->setMargin(-2);
  verticalLayout_2_->addWidget(mpHeaderLabel_);

  mpLoadingFrameGridLayout_ = new QGridLayout();
  mpLoadingFrameGridLayout_->setSpacing(10);
  // The expanding spacers in rows 0 and 3 and in columns 0 and 2 share the spare room, which keeps
  // the animation and the label centred.
  mpLoadingFrameGridLayout_->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0,
                                     1);
  mpProgressMeterPlaceHolder_ = new QLabel(mpLoadingFrame_);
  mpProgressMeterPlaceHolder_->setObjectName("mpProgressMeterPlaceHolder");
  mpLoadingLabel_ = new QLabel(mpLoadingFrame_);
  mpLoadingLabel_->setObjectName("mpLoadingLabel");
  QFont font = mpLoadingLabel_->font();
  font.setPointSize(12);
  font.setStyleStrategy(QFont::PreferAntialias);
  mpLoadingLabel_->setFont(font);
  mpLoadingLabel_->setLineWidth(0);
  mpLoadingLabel_->setAlignment(Qt::AlignCenter);
  mpLoadingLabel_->setIndent(0);
  mpLoadingLabel_->setTextFormat(Qt::PlainText);  // the caller's text, never markup
  mpLoadingLabel_->setWordWrap(true);
  for (int row : {1, 2}) {
    mpLoadingFrameGridLayout_->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                                       row, 0);
    mpLoadingFrameGridLayout_->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                                       row, 2);
  }
  mpLoadingFrameGridLayout_->addWidget(mpProgressMeterPlaceHolder_, 1, 1);
  mpLoadingFrameGridLayout_->addWidget(mpLoadingLabel_, 2, 1);
  mpLoadingFrameGridLayout_->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3,
                                     1);
  verticalLayout_2_->addLayout(mpLoadingFrameGridLayout_);
  verticalLayout_->addWidget(mpLoadingFrame_);

  webView_ = new QWebView(this);
  webView_->setObjectName("webView");
  webView_->setEnabled(true);
  // An ignored size hint lets the loading frame take the room until loadFinished() gives the view
  // another policy.
  webView_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  verticalLayout_->addWidget(webView_);
  setWindowTitle(QString());
}

// The process id must be set before this call, since the default of -1 creates no timer. A
// repeated call replaces the earlier timer.
void VeskQ7Dialog::startBringToFront() {
  if (parentProcessId_ <= 0) return;
  bringToFrontTimer_ = std::make_unique<QTimer>();
  connect(bringToFrontTimer_.get(), &QTimer::timeout, this, &VeskQ7Dialog::bringWndToFrontTimerCallback);
  bringToFrontTimer_->start(100);
}

void VeskQ7Dialog::showAgain() { setAttribute(Qt::WA_TranslucentBackground, false); }

void VeskQ7Dialog::handleSslErrors(QNetworkReply*, const QList<QSslError>&) {
  // The errors stay in force: the request fails like any other failed request.
  qDebug() << "VeskQ7Dialog::handleSslErrors: ssl errors ";
}

void VeskQ7Dialog::onLoadProgress(int) {}

void VeskQ7Dialog::loadFinished(bool ok) {
  // A failed load leaves the window as it stands and emits nothing.
  if (!ok) {
    qDebug() << "VeskQ7Dialog::loadFinished: a page failed to load";
    return;
  }
  QWebFrame* frame = page_->mainFrame();
  const QString urlText = webView_->url().toString();
  const QString text = frame->toPlainText();

  // This looks in the page's visible text, not its address, and comes before the Allow test, so a
  // page reporting a problem never counts as the Allow page.
  if (text.contains(QLatin1String("xoauth_problem"))) {
    qDebug() << "VeskQ7Dialog::loadFinished: the page reports a problem";
    webView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    webView_->hide();
    // Until the next page the user sees the loading frame at work, at the
    // size it was made for, rather than an empty window.
    mpLoadingFrame_->show();
    animation_->start();
    setFixedSize(kLoadingSize);
    emit processReplay(text);
    return;
  }

  animation_->stop();
  webView_->show();
  // isVisible() is also false while the dialog itself is hidden; !isHidden() catches a frame that
  // would reappear with the dialog.
  if (mpLoadingFrame_->isVisible() || !mpLoadingFrame_->isHidden()) {
    mpLoadingFrame_->hide();
    webView_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  if (frame->scrollBarPolicy(Qt::Horizontal) != Qt::ScrollBarAlwaysOn) {
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
  }
  // A page without text keeps the window's previous size.
  if (!text.isEmpty()) {
    // Laid out as narrow as it goes, a page shows the width it was made for.
    page_->setPreferredContentsSize(QSize(1, 1));
    QSize size = frame->contentsSize();
    // Text that flows to any width would stand one word to a line: such a
    // page gets the loading frame's width.
    if (size.width() < kLoadingSize.width()) {
      // A page measured at 120 wide is laid out again at 270, and its height is read anew because
      // wider lines need fewer rows; one measured at 410 skips this step.
      page_->setPreferredContentsSize(QSize(kLoadingSize.width(), 1));
      size = frame->contentsSize();
    }
    setFixedSize(size);
  }
  webView_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  // onUrlChanged() has applied the same test and hidden the dialog; webView_->show() above affects
  // only the child and does not bring the window back.
  if (vesk::q7::isAllowPage(urlText, SignOnSettings().userAccessAllow())) {
    qDebug() << "VeskQ7Dialog::loadFinished: the Allow page has loaded";
    emit verificationReceived();
    setAttribute(Qt::WA_TranslucentBackground);
  }
}

// The address needs a query already, because the addition begins with "&": "t=a+b" is loaded as
// "t=a%2Bb&viewmode=desktop".
void VeskQ7Dialog::setPageToShow(QUrl page) { load(vesk::q7::authorizationLoadUrl(page)); }

void VeskQ7Dialog::load(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  webView_->load(request);
}

void VeskQ7Dialog::setConnectingLabel(QString connectingLabel) { mpLoadingLabel_->setText(connectingLabel); }

// The stored tag can be shorter than the text given: "de_DE.UTF-8" becomes "de-DE", as the "."
// ends it. Requests sent earlier keep the old value.
void VeskQ7Dialog::setLocale(QString locale) { locale_ = vesk::q7::windowLocale(locale); }

QString VeskQ7Dialog::getLocale() { return QString::fromLatin1(locale_); }

void VeskQ7Dialog::closeEvent(QCloseEvent* event) {
  // Nothing sets this back, so the next tick of the bring-to-front timer stops it for good.
  closing_ = true;
  emit closeDialog();
  event->accept();
}

// Going through close() reaches closeEvent(), so closeDialog() is emitted for Escape too.
// closeEvent() does not call the base version, which would call reject() again.
void VeskQ7Dialog::reject() { close(); }

// The address changes before the load finishes, so the user does not watch the Allow page being
// built. hide() sends no close event: closing_ stays false and closeDialog() is not emitted.
void VeskQ7Dialog::onUrlChanged(QUrl url) {
  if (vesk::q7::isAllowPage(url.toString(), SignOnSettings().userAccessAllow())) hide();
}

void VeskQ7Dialog::bringWndToFrontTimerCallback() {
  if (closing_) {
    bringToFrontTimer_->stop();
    return;
  }
  // A hidden window is left alone but the timer runs on, so polling resumes by itself when the
  // window is shown again.
  if (!isVisible()) return;
  if (!windowSystem_) windowSystem_ = std::make_unique<vesk::platform::WindowSystem>();
  if (!windowSystem_->available()) return;
  const vesk::platform::WindowId active = windowSystem_->activeWindow();
  const auto own = static_cast<vesk::platform::WindowId>(winId());
  // With a parent id of 500, only an active window of process 500 gets past this line. Once this
  // dialog is active, the second test ends later ticks early.
  if (active == 0 || active == own || windowSystem_->windowProcess(active) != parentProcessId_) return;
  // The user brought the client to the front; the window follows it there.
  windowSystem_->activate(own, vesk::platform::ActivationSource::UserTool);
}

// The press is only noted and still reaches the view. The flag is no counter: three presses before
// a link click allow one hand-off, and an unused one stays valid across page loads.
bool VeskQ7Dialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == webView_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
    handOffAllowed_ = true;
  return QDialog::eventFilter(watched, event);
}

void VeskQ7Dialog::LinkClicked(QUrl url) {
  // An address goes to the desktop once for each press of a key or mouse
  // button in the view, so that a page's script cannot start one desktop
  // window after another.
  auto handOff = [this](const QUrl& address) {
    if (!handOffAllowed_) return;
    handOffAllowed_ = false;
    QDesktopServices::openUrl(address);
  };
  // Mail addresses are settled first because the view must not try to load them; without a
  // preceding press the click is dropped.
  if (vesk::q7::isMailLink(url)) {
    handOff(url);
    return;
  }
  const QString full = url.toString();
  const QWebElementCollection anchors = page_->mainFrame()->documentElement().findAll("a");
  for (const QWebElement& anchor : anchors) {
    // The href is compared as written in the main frame's document, so a relative one does not
    // equal the full address and the link loads in the view.
    if (anchor.attribute("href").compare(full, Qt::CaseInsensitive) == 0 &&
        anchor.attribute("target").compare(QLatin1String("_blank"), Qt::CaseInsensitive) == 0) {
      // A page must not start other programs through odd schemes.
      if (vesk::q7::mayHandToSystem(url)) handOff(url);
      // Returns even when nothing was handed over: a "_blank" link with another scheme, or without
      // a press, is not loaded in the view either.
      return;
    }
  }
  // The page has left this navigation to the dialog, so without this call an ordinary link would
  // do nothing.
  load(url);
}

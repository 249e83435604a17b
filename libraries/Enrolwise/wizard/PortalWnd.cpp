// The wizard window: construction, timers, the event loop and the end.
#include <Enrolwise/BrowserWidget.h>
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Wizard.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/foreground_window.h"
#include "platform/settings.h"
#include "wizard/InternalData.h"
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

CPortalWnd::CPortalWnd(const WizardDescription& description)
    : QDialog(nullptr), mEventLoop(this), mDescription(description) {
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  setMinimumSize(760 + scrollBar + frame, 670 + scrollBar + frame);

  mpWizardData = new CWizardData;
  mpInternalData = new CInternalData;
  mpWizardData->setInternalData(mpInternalData);
  mpInternalData->setWizardData(mpWizardData);
  mpWizardData->setDescription(&mDescription);

  mpLayout = new QVBoxLayout;
  mpLayout->setContentsMargins(0, 0, 0, 0);
  setLayout(mpLayout);

  mQTimer.setSingleShot(true);
  mQTimer.setInterval(45000);
  connect(&mQTimer, &QTimer::timeout, this, &CPortalWnd::DoConnectTimeout);
  connect(this, &QDialog::finished, this, &CPortalWnd::OnClose);

  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  // The run owns the window and deletes it once; a close must not schedule a
  // second deletion.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CPortalWnd::~CPortalWnd() {
  // A measurement still running is logged as the timer stops.
  stopConnectTimer();
  if (mpQTimer) mpQTimer->stop();
  delete currentPage;
  currentPage = nullptr;
  deleteRetiredHandlers();
  delete mpQTimer;
  // The browser goes before the data objects whose folder its pages use.
  delete mpBrowserWidget;
  mpBrowserWidget = nullptr;
  delete mpWizardData;
  delete mpInternalData;
}

void CPortalWnd::attachBrowserWidget(CBrowserWidget* widget) {
  mpBrowserWidget = widget;
  mpLayout->addWidget(widget);
  mCaption = wizardCaption();
  setWindowTitle(mCaption);
  connect(widget, &CBrowserWidget::sigDocumentComplete, this, &CPortalWnd::OnDocumentComplete);
  connect(widget, &CBrowserWidget::sigBeforeNavigate2, this, &CPortalWnd::OnBeforeNavigate2);
  connect(widget, &CBrowserWidget::sigNavigateError, this, &CPortalWnd::OnBrowserNavigateError);
}

namespace {
// The built-in caption (the default of the setting), marked with Qt's own
// macro so that lupdate keeps it in the catalogues.
[[maybe_unused]] const struct {
  const char* source;
  const char* comment;
} kBuiltInCaption = QT_TRANSLATE_NOOP3("CPortalWnd", "Vesk Setup", "IDS_CAPTION");
}  // namespace

QString wizardCaption() {
  // The translations hold the built-in source text; another one stays as it is.
  const std::string source = platform::setting(platform::Setting::WIZARD_CAPTION);
  return QCoreApplication::translate(WizardConstants::CaptionContext, source.c_str(),
                                     WizardConstants::CaptionKey);
}

void CPortalWnd::setWindowCaption(const QString& text) {
  setWindowTitle(text.isEmpty() ? mCaption : mCaption + QLatin1String(" - ") + text);
}

void CPortalWnd::startConnectTimer() {
  stopConnectTimer();
  mQTimer.start(mpInternalData->connectTimerInterval());
  mpInternalData->startTiming();
}

void CPortalWnd::stopConnectTimer() {
  mpInternalData->stopTiming();
  mQTimer.stop();
  mpInternalData->logBenchmark();
}

void CPortalWnd::startBringToFrontTimer() {
  if (mParentPID <= 0 || mpQTimer) return;
  mpQTimer = new QTimer(this);
  connect(mpQTimer, &QTimer::timeout, this, &CPortalWnd::bringWndToFrontTimerCallback);
  mpQTimer->start(100);
}

void CPortalWnd::setBringToFrontActive(bool active) {
  if (mParentPID <= 0) return;
  if (!mpQTimer) {
    mpQTimer = new QTimer(this);
    connect(mpQTimer, &QTimer::timeout, this, &CPortalWnd::bringWndToFrontTimerCallback);
  }
  if (active && !mpQTimer->isActive())
    mpQTimer->start(100);
  else if (!active && mpQTimer->isActive())
    mpQTimer->stop();
}

void CPortalWnd::bringWndToFrontTimerCallback() {
  if (mClosing) {
    if (mpQTimer) mpQTimer->stop();
    return;
  }
  static thread_local platform::WindowSystem windows;
  if (!windows.available()) return;
  const platform::WindowId active = windows.activeWindow();
  if (active == 0 || windows.windowProcess(active) != mParentPID) return;
  const auto own = static_cast<platform::WindowId>(winId());
  if (own != active) windows.activate(own, platform::ActivationSource::UserTool);
}

int CPortalWnd::runEventLoop() {
  // A wizard that ended before its loop started does not wait for an end
  // that has already come.
  if (mClosing) return result();
  return mEventLoop.exec(QEventLoop::AllEvents);
}

void CPortalWnd::OnClose(int dialogResult) {
  if (dialogResult == 0) {
    const QString page = pageNameFromUrl(mCurrentUrl);
    const auto row = mDescription.closeTable.constFind(page);
    if (row != mDescription.closeTable.constEnd()) dialogResult = row.value();
  }
  mClosing = true;
  setResult(dialogResult);
  mEventLoop.exit(dialogResult);
}

void CPortalWnd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(event);
}

void CPortalWnd::openPage(const QString& pageName) { mpWizardData->openWizardPage(pageName, this); }

int CPortalWnd::writeGeneratedPage(const QString& pageName, const QString& html) {
  return mpWizardData->writeGeneratedPage(pageName, html);
}

int CPortalWnd::storedErrorCode() const { return mpInternalData->errorCode(); }

void CPortalWnd::setStoredError(int code, int subCode, const QString& text) {
  mpInternalData->setErrorCode(code, subCode);
  mpInternalData->setErrorText(text);
}

QString CPortalWnd::locale() const { return mpWizardData->locale(); }

QString CPortalWnd::FindHTMLPage(const QString& url) const {
  QStringList names = mDescription.knownPages;
  for (const auto& page : mDescription.pages) names << page.fileName;
  names << mDescription.offlinePage << mDescription.processingErrorPage << mDescription.timeoutPage
        << mDescription.informationPage;
  names << QString(WizardConstants::PlaceHolderPage) << QString(WizardConstants::QuitPage)
        << QString(WizardConstants::PrintPage) << QString(WizardConstants::RunNowPage)
        << QString(WizardConstants::CancelPage) << QString(WizardConstants::CancelWithoutAskingPage);
  for (const QString& name : names)
    if (!name.isEmpty() && url.contains(name, Qt::CaseInsensitive)) return name;
  return url;
}

void CPortalWnd::installHandler(CPageHandler* handler) {
  if (currentPage && currentPage != handler) retire(currentPage);
  currentPage = handler;
  if (handler) handler->mpCPortalWnd = this;
}

void CPortalWnd::retire(CPageHandler* handler) {
  // A handler may be replaced while one of its own calls is still running
  // (it navigated, or a nested event loop delivered the next page event): it
  // is deleted only when no handler call is on the stack any more.
  if (mDispatchDepth > 0)
    mRetired.push_back(handler);
  else
    delete handler;
}

void CPortalWnd::deleteRetiredHandlers() {
  std::vector<CPageHandler*> retired;
  retired.swap(mRetired);
  for (CPageHandler* handler : retired) delete handler;
}

}  // namespace vesk::enrolwise

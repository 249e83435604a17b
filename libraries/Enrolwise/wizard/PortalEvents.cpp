// The wizard window's reactions to the browser's page events, navigation
// errors and the connect time-out.
#include <Enrolwise/BrowserWidget.h>
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Wizard.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "wizard/InternalData.h"
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

// Marks a handler call in progress; handlers replaced meanwhile are deleted
// when the outermost call has returned.
struct CPortalWnd::DispatchScope {
  explicit DispatchScope(CPortalWnd& window) : w(window) { ++w.mDispatchDepth; }
  ~DispatchScope() {
    if (--w.mDispatchDepth == 0) w.deleteRetiredHandlers();
  }
  CPortalWnd& w;
};

namespace {

bool same(const QString& name, QLatin1String page) { return name.compare(page, Qt::CaseInsensitive) == 0; }

}  // namespace

void CPortalWnd::OnDocumentComplete(QString url) {
  if (mClosing) return;
  DispatchScope scope(*this);
  show();
  if (!isLocalPage(url)) stopConnectTimer();
  if (url.contains(WizardConstants::BrowserErrorPageMarker)) {
    mpWizardData->openWizardPageViaPlaceholder(mDescription.offlinePage, this);
    return;
  }
  if (currentPage) {
    currentPage->setContentController(mpBrowserWidget->createContentController());
    currentPage->processDocComplete(url);
  }
  mCurrentUrl = url;
  activateWindow();
}

void CPortalWnd::OnBeforeNavigate2(QString url, bool& bCancel) {
  if (mClosing) {
    bCancel = true;
    return;
  }
  DispatchScope scope(*this);
  stopConnectTimer();
  if (url.contains(WizardConstants::BrowserErrorPageMarker)) {
    bCancel = true;
    done(3);
    return;
  }
  if (url.contains(WizardConstants::BrowserFramePageMarker) ||
      url.contains(WizardConstants::HistoryStepMarker))
    return;

  const QString name = pageNameFromUrl(url);
  if (same(name, WizardConstants::CancelPage)) {
    bCancel = true;
    const auto answer = QMessageBox::warning(
        this, mCaption,
        QCoreApplication::translate("CPortalWnd", "Do you want to cancel the wizard?", "IDS_CANCELQUESTION"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
      done(2);
      mClosing = true;
    }
    return;
  }
  if (same(name, WizardConstants::QuitPage)) {
    bCancel = true;
    const int code = mpInternalData->errorCode();
    done(code == 10 ? 5 : code == 12 ? 3 : 1);
    return;
  }
  if (same(name, WizardConstants::PrintPage)) {
    bCancel = true;
    mpBrowserWidget->print();
    return;
  }
  if (same(name, WizardConstants::FailurePage)) {
    bCancel = true;
    done(3);
    return;
  }
  if (same(name, WizardConstants::RunNowPage) || same(name, WizardConstants::CancelWithoutAskingPage)) {
    bCancel = true;
    done(2);
    return;
  }

  if (currentPage) {
    CPageHandler* handler = currentPage;
    handler->processBeforeNavigate(url, bCancel);
    mpWizardData->switchToRedirectPage(handler);
  }
  if (mClosing) return;
  mpWizardData->writePageDataScript();
  if (!isLocalPage(url)) startConnectTimer();
  if (url.contains(WizardConstants::FakeFileScheme)) {
    bCancel = true;
    handleFakeFile(url);
  }
}

void CPortalWnd::handleFakeFile(const QString& url) {
  // Only the application's own information page is handed to the desktop,
  // and it is taken from the resource folder, not from the link.
  const QString& information = mDescription.informationPage;
  if (information.isEmpty() || pageNameFromUrl(url) != information) return;
  const QString file = mpWizardData->resourceFilePath(QString(WizardConstants::PagesFolder) + information);
  if (QFileInfo(file).isFile()) QDesktopServices::openUrl(CWizardData::fileUrl(file));
}

void CPortalWnd::openReactionPage(const QString& pageName) {
  if (!currentPage) {
    done(3);
    return;
  }
  // The navigation starts from the event loop, and the reaction page's handler
  // takes over only behind it: the handler of the page on display is told of
  // the reaction page, as of any navigation, and the new one hears of nothing
  // before its own page has loaded (it has no controller until then).
  mpWizardData->openWizardPage(pageName, this);
  QTimer::singleShot(0, this, [this, pageName] {
    if (mClosing || !currentPage) return;
    DispatchScope scope(*this);
    CPageHandler* handler = currentPage;
    handler->redirectPage = createPageHandler(pageName, mDescription);
    mpWizardData->switchToRedirectPage(handler);
  });
}

void CPortalWnd::OnBrowserNavigateError(QString url, int Status, bool& bCancel) {
  Q_UNUSED(bCancel);
  if (mClosing) return;
  DispatchScope scope(*this);
  stopConnectTimer();
  if (mpInternalData->debugEnabled())
    mpWizardData->writeDebugPage(
        QStringLiteral("Error %1 in CPortalWnd::OnBrowserNavigateError() from\n").arg(Status) + url);
  mpWizardData->logBackofficeError(url, QString::number(Status), WizardConstants::NavigationErrorMessage);
  const bool reachable = mpWizardData->detectInternetConnection();
  // The test may run an event loop, in which the wizard can have ended.
  if (mClosing) return;
  if (reachable) {
    mpInternalData->setErrorCode(Status, 0);
    mpInternalData->setErrorText(QString());
    openReactionPage(mDescription.processingErrorPage);
  } else {
    openReactionPage(mDescription.offlinePage);
  }
}

void CPortalWnd::DoConnectTimeout() {
  if (mClosing) return;
  DispatchScope scope(*this);
  stopConnectTimer();
  mpWizardData->logBackofficeError(mCurrentUrl, WizardConstants::TimeoutErrorCode, QString());
  const QString name = FindHTMLPage(mCurrentUrl);
  if (name != mDescription.offlinePage) mpInternalData->setLastPage(name);
  openReactionPage(mDescription.timeoutPage);
}

}  // namespace vesk::enrolwise

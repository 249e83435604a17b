#pragma once
// Running a wizard from C++: the application's description of its pages and
// reactions, and the run itself.

#include <Enrolwise/enrolwise_export.h>

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::enrolwise {

class CPageHandler;

/// What the application decides about its wizard. Every field has a working
/// default (defaultWizardDescription()).
struct WizardDescription {
  using HandlerFactory = std::function<CPageHandler*()>;
  struct Page {
    QString fileName;        ///< page file name, compared exactly
    HandlerFactory handler;  ///< makes the page's handler
  };
  /// The pages with their own handlers, searched in order.
  std::vector<Page> pages;
  /// Handler of every other page; null: one that lets every navigation go ahead.
  HandlerFactory defaultHandler;

  QString offlinePage = QStringLiteral("EWOffline.html");
  QString processingErrorPage = QStringLiteral("EWProcessingError.html");
  QString timeoutPage = QStringLiteral("EWTimeout.html");
  /// The one local file a "fakefile" link may hand to the desktop.
  QString informationPage = QStringLiteral("EWInformation.html");
  /// Page names recognised in URLs besides the library's own.
  QStringList knownPages;
  /// Pages that handlers write into the run's working folder
  /// (CPortalWnd::writeGeneratedPage); they are opened from there and removed
  /// with the folder.
  QStringList generatedPages;
  /// Result for a close by the title bar's close button, by page name.
  QHash<QString, int> closeTable;

  /// The product identity of the error reports; without a product line they
  /// carry none.
  QString productLine, releaseMajor, releaseMinor, releaseBuild;
  /// Fourth part of the reports' release ("11.0.19.P"); null, the default,
  /// leaves the release at three parts.
  QChar releaseSuffix;

  /// Diagnostic files, each the user's own, in the wizard's data folder:
  /// Tarnwick/Vesk in Qt's system-wide settings folder (/etc/xdg) when it
  /// exists, else ~/Vesk (made by every run when missing); without either
  /// none is written.
  bool debugPages = false;     ///< EWDebugEreg.html, the last failed page load
  bool benchmark = false;      ///< EWEregBenchmark.txt, timing of remote page loads
  bool networkStatus = false;  ///< EWNetworkStatus.txt, the connection test's steps
  /// Connect time-out in seconds as text; empty: 45 seconds.
  QString connectTimeout;
  /// Skip the reachability test; the internet then counts as reachable.
  bool noInternetCheck = false;
};

ENROLWISE_EXPORT const WizardDescription& defaultWizardDescription();

/// A new handler for the page file name: the first matching page's, else the
/// default handler. The caller owns it.
ENROLWISE_EXPORT CPageHandler* createPageHandler(const QString& pageName,
                                                 const WizardDescription& description);

/// Result codes of a run.
enum WizardResult : int {
  WizardFinished = 0,
  WizardFailed = 1,
  WizardHandlerResult4 = 2,
  WizardCancelled = 3,
  WizardQuitWithError10 = 4,
  WizardHandlerResult7 = 5,
  WizardHandlerResult6 = 6,
};

/// Shows the wizard of `instance` (a handle of EWCreateInstance) from
/// `startPage` (a page file name under "Webdepot/", or an http or https URL),
/// with `startHandler` (owned from here on; may be null) for the start page,
/// and returns when it has ended. Needs a QApplication on the calling thread;
/// without one, or with a null instance, it returns WizardFailed at once.
/// The description must outlive the call.
ENROLWISE_EXPORT int RunWizard(void* instance, const QString& startPage, CPageHandler* startHandler,
                               const WizardDescription& description = defaultWizardDescription());

}  // namespace vesk::enrolwise

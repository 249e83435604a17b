// Opening wizard pages and handing over between page handlers.
#include <Enrolwise/BrowserWidget.h>
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Wizard.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "wizard/InternalData.h"
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

bool CWizardData::isExitPage(const QString& pageName) {
  return pageName == WizardConstants::QuitPage || pageName == WizardConstants::FailurePage ||
         pageName == WizardConstants::CancelWithoutAskingPage;
}

QString CWizardData::localPageUrl(const QString& file, const QString& parameter) {
  // Built from the path, not by joining texts: "#", "?", "%" and blanks in a
  // folder stay part of the path. The parameter is already percent-encoded;
  // characters above U+00FF, which it keeps, travel as UTF-8 escapes.
  QUrl url = fileUrl(file);
  url.setQuery(QStringLiteral("p=") + parameter, QUrl::TolerantMode);
  return url.toString(QUrl::FullyEncoded);
}

QUrl CWizardData::fileUrl(const QString& file) {
  // A file URL names an absolute path: a resource folder given relative to the
  // current folder is resolved against it, as the file tests before it are.
  return QUrl::fromLocalFile(QFileInfo(QDir::fromNativeSeparators(file)).absoluteFilePath());
}

void CWizardData::openWizardPage(const QString& pageName, CPortalWnd* window) {
  openPage(pageName, window, false);
}

void CWizardData::openWizardPageViaPlaceholder(const QString& pageName, CPortalWnd* window) {
  openPage(pageName, window, true);
}

void CWizardData::openPage(const QString& pageName, CPortalWnd* window, bool viaPlaceholder) {
  if (pageName.isEmpty() || !window || !window->browserWidget()) return;
  const bool exitPage = isExitPage(pageName);
  QString url;
  QString file;
  if (viaPlaceholder && exitPage) {
    file = resourceFilePath(QString(WizardConstants::PagesFolder) + WizardConstants::PlaceHolderPage);
    QUrl placeholder = fileUrl(file);
    placeholder.setQuery(QStringLiteral("page=") + pageName);
    url = placeholder.toString(QUrl::FullyEncoded);
  } else if (isGeneratedPage(pageName)) {
    // A generated page finds the resources through the pages' folder.
    file = mWorkingFolder + pageName;
    const QString pages = resourceFilePath(QString(WizardConstants::PagesFolder));
    url = localPageUrl(file, urlEncode(QDir::toNativeSeparators(pages)));
  } else {
    file = resourceFilePath(QString(WizardConstants::PagesFolder) + pageName);
    const QString parameter = internalData ? internalData->startUrlParameter() : QString();
    url = localPageUrl(file, parameter);
  }
  if (fileExists(file) || exitPage) {
    window->browserWidget()->navigate(url);
    return;
  }
  QMessageBox::critical(
      window, wizardCaption(),
      QObject::tr("File not found:%1", "IDS_FILENOTFOUND").arg(QDir::toNativeSeparators(file)),
      QMessageBox::Ok);
}

bool CWizardData::isGeneratedPage(const QString& pageName) const {
  // Plain file names only: a generated page never leaves the working folder.
  return mDescription && !pageName.isEmpty() && !pageName.contains(QLatin1Char('/')) &&
         pageName != QLatin1String("..") && mDescription->generatedPages.contains(pageName);
}

void CWizardData::switchToRedirectPage(CPageHandler* handler) {
  if (!handler || !handler->redirectPage) return;
  CPageHandler* successor = handler->redirectPage;
  handler->redirectPage = nullptr;
  successor->mpCPortalWnd = handler->mpCPortalWnd;
  if (handler->mpCPortalWnd)
    handler->mpCPortalWnd->installHandler(successor);
  else
    delete successor;
}

}  // namespace vesk::enrolwise

// The wizard run: builds the window for an instance, shows the start page,
// runs the window's loop and maps its end to the run's result.
#include <Enrolwise/BrowserWidget.h>
#include <Enrolwise/Enrolwise.h>
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Wizard.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>
#include <QWebSettings>
#include <memory>

#include <qtls/defaultssl.h>
#include "platform/display.h"
#include "platform/folders.h"
#include "wizard/InternalData.h"
#include "wizard/WebBrowser.h"
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"
#include "wizard/WizardInstance.h"

namespace vesk::enrolwise {

namespace {

QString dataFolderFor() {
  QSettings system(QSettings::IniFormat, QSettings::SystemScope, WizardConstants::OrganisationName,
                   WizardConstants::ApplicationName);
  const QString settingsFolder = QFileInfo(system.fileName()).absolutePath().trimmed();
  const QString shared = (settingsFolder + QLatin1Char('/') + WizardConstants::DataSubfolder).trimmed();
  if (QFileInfo(shared).isDir()) return QFileInfo(shared).absoluteFilePath() + QLatin1Char('/');
  // Made for this user alone, whatever the umask: others cannot plant links in it.
  QDir home = QDir::home();
  const bool made = platform::createPrivateFolder(
      QFile::encodeName(home.absoluteFilePath(WizardConstants::DataSubfolder)).toStdString());
  const bool entered = home.cd(WizardConstants::DataSubfolder);
  if (made || entered) return home.absolutePath() + QLatin1Char('/');
  // No folder at all then, and no diagnostic file: written into the run's
  // working folder they would keep it from being removed, run after run.
  return {};
}

// Loads the installed translation `name` for `locale` from `folder`. The
// installed folders do not change while the process runs, so the search through
// the locale's file names (most of which do not exist) is made once per process;
// later runs load the file found, or skip a search that found none.
bool loadInstalled(QTranslator& translator, const QString& locale, QLatin1String name,
                   const QString& folder) {
  static QHash<QString, QString> found;  // key: folder, name and locale; value: file, empty when none
  const QString key = folder + QLatin1Char('\n') + name + QLatin1Char('\n') + locale;
  const auto known = found.constFind(key);
  if (known != found.constEnd()) return !known->isEmpty() && translator.load(*known);
  const bool loaded = translator.load(QLocale(locale), name, QStringLiteral("_"), folder);
  found.insert(key, loaded ? translator.filePath() : QString());
  return loaded;
}

// Loads a translation from the resource folder, else the one installed with
// the library for the run's locale.
std::unique_ptr<QTranslator> loadTranslator(const CWizardData& data, QLatin1String name) {
  auto translator = std::make_unique<QTranslator>();
  const QString file = data.resourceFilePath(name + WizardConstants::TranslationSuffix);
  if (QFileInfo::exists(file) && translator->load(file)) return translator;
  static const QString installed = QString::fromStdString(
      (platform::programDataFolder(reinterpret_cast<const void*>(&RunWizard)) / "translations").string());
  if (loadInstalled(*translator, data.locale(), name, installed)) return translator;
  // Qt's own texts (the buttons of the wizard's questions) also come from the
  // translations installed with Qt.
  if (name == WizardConstants::QtTranslation &&
      loadInstalled(*translator, data.locale(), name, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
    return translator;
  return nullptr;
}

int resultFor(int exitCode) {
  switch (exitCode) {
    case 1:
      return WizardFinished;
    case 3:
      return WizardFailed;
    case 4:
      return WizardHandlerResult4;
    case 5:
      return WizardQuitWithError10;
    case 6:
      return WizardHandlerResult6;
    case 7:
      return WizardHandlerResult7;
    default:
      return WizardCancelled;
  }
}

void applyDescription(const WizardDescription& description, CWizardData& data, CInternalData& internal) {
  data.setProductInfo(description.productLine, description.releaseMajor, description.releaseMinor,
                      description.releaseBuild);
  data.setReleaseSuffix(description.releaseSuffix);
  data.setNoInternetCheck(description.noInternetCheck);
  internal.setDebugEnabled(description.debugPages);
  internal.setBenchmarkEnabled(description.benchmark);
  internal.setNetworkStatusEnabled(description.networkStatus);
  internal.setConnectTimeout(description.connectTimeout);
}

}  // namespace

int RunWizard(void* handle, const QString& startPage, CPageHandler* startHandler,
              const WizardDescription& description) {
  std::unique_ptr<CPageHandler> handler(startHandler);
  const auto* instance = static_cast<const CWizardInstance*>(handle);
  if (!instance || !qobject_cast<QApplication*>(QCoreApplication::instance())) return WizardFailed;

  // The wizard library keeps its debug output switched off.
  vesk::qtls::configureDefaultSsl(vesk::qtls::DebugLines::Silent);
  auto window = std::make_unique<CPortalWnd>(description);
  const bool followParent = instance->parentPID > 0;
  if (followParent) window->setParentPID(instance->parentPID);
  CWizardData& data = *window->wizardData();
  CInternalData& internal = *window->internalData();

  data.reset();
  internal.reset();
  applyDescription(description, data, internal);
  internal.setDataFolder(dataFolderFor());
  data.setLocale(instance->localeName);
  data.setResourceLocation(instance->resourceLocation);

  std::unique_ptr<QTranslator> wizardTexts = loadTranslator(data, WizardConstants::WizardTranslation);
  std::unique_ptr<QTranslator> qtTexts = loadTranslator(data, WizardConstants::QtTranslation);
  std::unique_ptr<QTranslator> networkTexts = loadTranslator(data, WizardConstants::NetworkTranslation);
  for (QTranslator* texts : {wizardTexts.get(), qtTexts.get(), networkTexts.get()})
    if (texts) QCoreApplication::installTranslator(texts);

  data.discoverProxySettings();
  CWinBrowserWidget* browser = createBrowserWidget(window.get());
  if (!browser) return WizardFailed;
  window->attachBrowserWidget(browser);
  internal.setStartUrlParameter(CWizardData::urlEncode(QDir::toNativeSeparators(data.workingFolder())));
  data.setProductResourceValue(0, instance->productResourceFile0);
  data.setProductResourceValue(1, instance->productResourceFile1);

  QString location = isLocalPage(startPage) ? QString(WizardConstants::PagesFolder) + startPage : startPage;
  const bool local = isLocalPage(location);
  int exitCode = 3;
  bool started = true;
  if (local) {
    location = QDir::toNativeSeparators(data.resourceFilePath(location));
    data.writePageDataScript();
    if (!QFileInfo::exists(location)) {
      QMessageBox::critical(nullptr, window->caption(),
                            QObject::tr("File not found:%1", "IDS_FILENOTFOUND").arg(location),
                            QMessageBox::Ok);
      started = false;
    }
  }
  if (started) {
    const QString url = local ? CWizardData::localPageUrl(location, internal.startUrlParameter()) : location;
    // The start page's own navigation event comes before its handler is
    // installed, so the handler sees only the pages after it.
    browser->navigateNow(url);
    window->installHandler(handler.release());
    window->raise();
    // Asked for a file that is not there, the image reader tries every image
    // suffix after the name; without the file the window keeps its default icon.
    const QString icon =
        data.resourceFilePath(QString(WizardConstants::PagesFolder) + WizardConstants::WindowIcon);
    if (QFileInfo::exists(icon)) window->setWindowIcon(QIcon(icon));
    window->show();
    if (followParent) window->startBringToFrontTimer();
    exitCode = window->runEventLoop();
  }
  const int result = resultFor(exitCode);
  window.reset();
  // The engine keeps what each run loaded, and every run's pages and page
  // data script come from a folder of their own: a host that runs the
  // wizard again and again would grow by each run's pages.
  QWebSettings::clearMemoryCaches();
  for (QTranslator* texts : {networkTexts.get(), qtTexts.get(), wizardTexts.get()})
    if (texts) QCoreApplication::removeTranslator(texts);
  return result;
}

}  // namespace vesk::enrolwise

extern "C" int EWRunWizard(void* handle, const char16_t* startPage) {
  using namespace vesk::enrolwise;
  if (!handle || !startPage) return -1;
  try {
    if (!QCoreApplication::instance()) {
      // Qt's platform plugin ends the whole process when it cannot reach its
      // display: a host started from a terminal without one, or with a stale
      // DISPLAY, gets a failed run instead.
      if (!vesk::platform::guiDisplayAvailable()) return WizardFailed;
      // Made once and kept for the process's later runs: the web engine
      // cannot outlive the application object it started under.
      static int argc = 1;
      static char name[] = "Enrolwise";
      static char* argv[] = {name, nullptr};
      auto* application = new QApplication(argc, argv);
      application->setQuitOnLastWindowClosed(false);
    }
    const QString page = QString::fromUtf16(startPage);
    const WizardDescription& description = defaultWizardDescription();
    CPageHandler* handler = createPageHandler(pageNameFromUrl(page), description);
    return RunWizard(handle, page, handler, description);
  } catch (...) {
    return -1;
  }
}

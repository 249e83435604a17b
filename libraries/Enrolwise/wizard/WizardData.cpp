// The wizard data object: life cycle, product identity, locale and folders,
// the machine-independent state of a run.
#include "wizard/WizardData.h"

#include <Enrolwise/Wizard.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include "network/BoundedXml.h"
#include "platform/folders.h"
#include "wizard/InternalData.h"
#include "wizard/WizardConstants.h"

namespace vesk::enrolwise {

namespace {

QString fromPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QString absoluteFolderIfExists(const QString& candidate) {
  const QFileInfo info(candidate);
  return info.isDir() ? info.absoluteFilePath() : QString();
}

}  // namespace

CWizardData::CWizardData() {
  createWorkingFolder();
  getOSDescription();
}

CWizardData::~CWizardData() { removeWorkingFiles(); }

void CWizardData::createWorkingFolder() {
  // A new folder, private to the user, made in one step: nobody else can have
  // prepared it or put a page script into it.
  const auto folder = platform::createUniquePrivateFolder(
      QDir::tempPath().toStdString(), std::string(WizardConstants::WorkingFolderPrefix.data()));
  mWorkingFolder = folder.empty() ? QString() : fromPath(folder) + QLatin1Char('/');
}

void CWizardData::removeWorkingFiles() {
  if (mWorkingFolder.isEmpty()) return;
  removeFile(WizardConstants::PageDataScript, mWorkingFolder);
  if (mDescription)
    for (const QString& page : mDescription->generatedPages)
      if (isGeneratedPage(page)) removeFile(page, mWorkingFolder);
  QDir().rmdir(mWorkingFolder);
}

void CWizardData::reset() {
  productLine.clear();
  releaseMajor.clear();
  releaseMinor.clear();
  releaseBuild.clear();
  productResourceValues.clear();
  interfaceTable.clear();
  mNoInternetCheck = false;
  setLocale(WizardConstants::DefaultLocale);
  internetState = -1;
}

void CWizardData::setProductInfo(const QString& line, const QString& major, const QString& minor,
                                 const QString& build) {
  productLine = line;
  releaseMajor = major;
  releaseMinor = minor;
  releaseBuild = build;
}

void CWizardData::productInfo(QString& line, QString& major, QString& minor, QString& build) const {
  line = productLine;
  major = releaseMajor;
  minor = releaseMinor;
  build = releaseBuild;
}

void CWizardData::setProductResourceValue(int index, const QString& path) {
  if (index >= 0 && index < 2) productResourceValues.insert(index, path);
}

QString CWizardData::productResourceValue(int index) const { return productResourceValues.value(index); }

void CWizardData::setLocale(const QString& name) {
  mLocale = name.isEmpty() ? QString(WizardConstants::DefaultLocale) : name;
  mLocaleFolder = mLocale;
  mLocaleFolder.replace(QLatin1Char('_'), QLatin1Char('-'));
}

void CWizardData::setResourceLocation(const QString& path) {
  if (path.isEmpty()) {
    mResourceLocation = defaultResourceLocation();
    return;
  }
  mResourceLocation = QDir::fromNativeSeparators(path);
  if (mResourceLocation.endsWith(QLatin1Char('/'))) mResourceLocation.chop(1);
  if (!fileExists(mResourceLocation + QLatin1Char('/') + WizardConstants::PagesFolder)) {
    setLocale(WizardConstants::DefaultLocale);
    const int slash = mResourceLocation.lastIndexOf(QLatin1Char('/'));
    mResourceLocation = mResourceLocation.left(slash + 1) + mLocaleFolder;
  }
  if (mResourceLocation.endsWith(QLatin1Char('/'))) mResourceLocation.chop(1);
}

QString CWizardData::defaultResourceLocation() const {
  QString result;
  const QString common = fromPath(platform::programDataFolder());
  if (!common.isEmpty())
    result = absoluteFolderIfExists(common + QLatin1Char('/') + WizardConstants::SharedResourceFolder +
                                    QLatin1Char('/') + mLocaleFolder);
  if (result.isEmpty()) {
    const QString application = QCoreApplication::applicationDirPath();
    result = absoluteFolderIfExists(application + QLatin1Char('/') + mLocaleFolder);
    if (result.isEmpty()) result = application;
  }
  return result;
}

bool CWizardData::localizedDataLocation() {
  const QString common = fromPath(platform::commonDataFolder());
  if (common.isEmpty()) return false;
  QFile file(common + QLatin1Char('/') + WizardConstants::CommonDataSubfolder + QLatin1Char('/') +
             WizardConstants::CustomEnvironmentFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // A deployer's few lines: a file far beyond them is not this file.
  static constexpr xml::ShapeLimits kShape{256 * 1024, 32, 4096, 64};
  const QByteArray bytes = file.read(static_cast<qint64>(kShape.maxBytes) + 1);
  QDomDocument document;
  bool parsed = false;
  if (parseBoundedXml(bytes, kShape, document, parsed) != xml::ShapeVerdict::Fits || !parsed) return false;
  const QDomNodeList platforms = document.elementsByTagName(WizardConstants::PlatformElement);
  for (int i = 0; i < platforms.count(); ++i) {
    const QDomElement platform = platforms.at(i).toElement();
    if (platform.attribute(WizardConstants::OsAttribute) != WizardConstants::PlatformName) continue;
    const QDomNodeList keys = platform.elementsByTagName(WizardConstants::KeyElement);
    for (int k = 0; k < keys.count(); ++k) {
      const QDomElement key = keys.at(k).toElement();
      if (key.attribute(WizardConstants::IdAttribute) != WizardConstants::LocalizedDataKey) continue;
      mResourceLocation = QDir::fromNativeSeparators(key.text()) + QLatin1Char('/') + mLocaleFolder;
      return true;
    }
    return false;
  }
  return false;
}

QString CWizardData::resourceFilePath(const QString& name) const {
  return mResourceLocation + QLatin1Char('/') + name;
}

}  // namespace vesk::enrolwise

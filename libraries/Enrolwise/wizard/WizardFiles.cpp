// File operations of the wizard data object and its generated files.
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTextStream>

#include "wizard/InternalData.h"
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

bool CWizardData::fileExists(const QString& path) { return QFileInfo::exists(path); }

void CWizardData::removeFile(const QString& name, const QString& folder) { QFile::remove(folder + name); }

QSettings* CWizardData::createSettings(const QString& path) {
  return new QSettings(path, QSettings::IniFormat);
}

int CWizardData::loadXmlFile(const QString& path) {
  QFile file(path);
  if (file.size() > 204800) return 3;
  if (!file.open(QIODevice::ReadOnly)) return 1;
  QDomDocument document;
  if (!document.setContent(&file)) return 2;
  return 0;
}

int CWizardData::writeUtf16File(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  file.write("\xFF\xFE", 2);
  QTextStream stream(&file);
  stream.setCodec("UTF-16LE");
  stream << text;
  stream.flush();
  return 0;
}

int CWizardData::writeGeneratedPage(const QString& pageName, const QString& html) {
  if (mWorkingFolder.isEmpty() || !isGeneratedPage(pageName)) return 1;
  return writeUtf16File(mWorkingFolder + pageName, html);
}

int CWizardData::writeDebugPage(const QString& pageText) {
  const QString folder = internalData ? internalData->dataFolder() : QString();
  return writeUtf16File(folder + WizardConstants::DebugPage, pageText);
}

int CWizardData::writeBenchmarkLine(int milliseconds, const QDateTime& when) {
  const QString folder = internalData ? internalData->dataFolder() : QString();
  const QLocale system = QLocale::system();
  const QString line = QStringLiteral("%1 %2\t\t%3ms\r\n")
                           .arg(system.toString(when.date(), QLocale::ShortFormat),
                                system.toString(when.time(), QLocale::ShortFormat))
                           .arg(milliseconds);
  return writeUtf16File(folder + WizardConstants::BenchmarkLog, line);
}

}  // namespace vesk::enrolwise

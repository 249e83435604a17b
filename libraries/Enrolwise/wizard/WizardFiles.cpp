// File operations of the wizard data object and its generated files.
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include "network/BoundedXml.h"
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
  constexpr qint64 kMostBytes = 204800;
  QFile file(path);
  if (file.size() > kMostBytes) return 3;
  if (!file.open(QIODevice::ReadOnly)) return 1;
  // What the size allows, but nested deeper than any real document of the
  // wizard, would overflow the host's stack in the document parser.
  static constexpr xml::ShapeLimits kShape{kMostBytes, 256, 1 << 20, 1 << 20};
  const QByteArray bytes = file.read(kMostBytes + 1);
  if (bytes.size() > kMostBytes) return 3;
  QDomDocument document;
  bool parsed = false;
  if (parseBoundedXml(bytes, kShape, document, parsed) != xml::ShapeVerdict::Fits || !parsed) return 2;
  return 0;
}

int CWizardData::writeUtf16File(const QString& path, const QString& text) {
  QByteArray bytes("\xFF\xFE", 2);
  bytes.reserve(2 + 2 * text.size());
  for (const QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  // Written over in place and then cut to its length: a file emptied before
  // it is written again makes the file system flush it when it is closed, which
  // takes longer than the write (the page data script is rewritten on every page).
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const std::unique_ptr<QFile> file =
      openOwnFileIn(path.left(slash + 1), path.mid(slash + 1), QIODevice::ReadWrite);
  if (!file) return 1;
  if (file->write(bytes) != bytes.size() || !file->flush()) return 1;
  if (file->size() > bytes.size() && !file->resize(bytes.size())) return 1;
  return 0;
}

int CWizardData::writeGeneratedPage(const QString& pageName, const QString& html) {
  if (mWorkingFolder.isEmpty() || !isGeneratedPage(pageName)) return 1;
  return writeUtf16File(mWorkingFolder + pageName, html);
}

int CWizardData::writeDebugPage(const QString& pageText) {
  const QString folder = internalData ? internalData->dataFolder() : QString();
  if (folder.isEmpty()) return 1;
  return writeUtf16File(folder + WizardConstants::DebugPage, pageText);
}

int CWizardData::writeBenchmarkLine(int milliseconds, const QDateTime& when) {
  const QString folder = internalData ? internalData->dataFolder() : QString();
  if (folder.isEmpty()) return 1;
  const QLocale system = QLocale::system();
  const QString line = QStringLiteral("%1 %2\t\t%3ms\r\n")
                           .arg(system.toString(when.date(), QLocale::ShortFormat),
                                system.toString(when.time(), QLocale::ShortFormat))
                           .arg(milliseconds);
  return writeUtf16File(folder + WizardConstants::BenchmarkLog, line);
}

}  // namespace vesk::enrolwise

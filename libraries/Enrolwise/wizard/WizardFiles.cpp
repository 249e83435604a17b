// File operations of the wizard data object.
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

}  // namespace vesk::enrolwise

#include "network/SystemFolders.h"

#include <platform/folders.h>

#include <QDir>

namespace vesk::enrolwise {

QString systemSettingsFolder() {
  const QString common = QString::fromStdString(platform::commonDataFolder().string()).trimmed();
  return QDir::cleanPath(common + QStringLiteral("/Tarnwick/Vesk"));
}

QString withTrailingSeparator(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

}  // namespace vesk::enrolwise

#include "network_test_support.h"

#include <QFile>

namespace vesk::enrolwise::testing {

QString fileText(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace vesk::enrolwise::testing

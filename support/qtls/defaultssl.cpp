#include <qtls/defaultssl.h>

#include <QDebug>
#include <QSslConfiguration>

namespace vesk::qtls {
namespace {

// Compared by name: the numbers differ between Qt versions.
bool isWeak(QSsl::SslProtocol protocol) {
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  return protocol == QSsl::SslV3 || protocol == QSsl::SslV2 || protocol == QSsl::UnknownProtocol;
  QT_WARNING_POP
}

void report(const char* stage, const QSslConfiguration& configuration) {
  qDebug().nospace() << stage << ": Protocol: " << static_cast<int>(configuration.protocol());
  qDebug().nospace() << stage << ": Peer Verify Mode: " << static_cast<int>(configuration.peerVerifyMode());
}

}  // namespace

void configureDefaultSsl(DebugLines lines) {
  const bool write = lines == DebugLines::Write;
  if (write) qDebug() << "Displaying current default Qt ssl configuration ";

  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  if (write) report("Current", configuration);
  if (!isWeak(configuration.protocol())) return;

  configuration.setProtocol(QSsl::SecureProtocols);
  QSslConfiguration::setDefaultConfiguration(configuration);
  if (write) report("Updated", QSslConfiguration::defaultConfiguration());
}

}  // namespace vesk::qtls

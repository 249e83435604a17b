#include "network/ProxyText.h"

#include <QRegularExpression>
#include <QStringList>

namespace vesk::enrolwise {
namespace {

QStringList listEntries(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
  return text.split(separators, Qt::SkipEmptyParts);
}

constexpr int kNoPort = -1;

/// A decimal port number, 0 when the text is not a number, kNoPort when it is
/// one beyond 65535: cut to 16 bits it would name another port.
int portNumber(const QString& text) {
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok, 10);
  if (!ok) {
    // Digits too many for any integer are still a number, and out of range.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch() ? kNoPort : 0;
  }
  return value <= 65535 ? static_cast<int>(value) : kNoPort;
}

}  // namespace

QString selectProxyEntry(const QString& text) {
  const QStringList entries = listEntries(text.trimmed());
  if (entries.isEmpty()) return {};
  const bool perScheme = entries.front().contains(QLatin1Char('='));
  if (!perScheme) return entries.front();
  for (const QLatin1String scheme : {QLatin1String("http="), QLatin1String("https=")}) {
    for (const QString& entry : entries) {
      // "http=" without a server names no proxy for HTTP.
      if (entry.startsWith(scheme) && entry.size() > scheme.size()) return entry.mid(scheme.size()).trimmed();
    }
  }
  return {};
}

ProxyHostPort startupHostAndPort(const QString& entry) {
  ProxyHostPort result;
  if (entry.isEmpty()) return result;
  const QStringList parts = entry.split(QLatin1Char(':'), Qt::KeepEmptyParts);
  result.found = true;
  if (parts.size() == 1) {
    result.host = entry;
    result.port = 80;
  } else if (parts.size() == 2) {
    result.host = parts[0];
    result.port = portNumber(parts[1]);
  } else if (entry.lastIndexOf(QLatin1Char(':')) < entry.lastIndexOf(QLatin1Char(']'))) {
    result.host = entry;
    result.port = 80;
  } else {
    result.host = entry.left(entry.lastIndexOf(QLatin1Char(':')));
    result.port = portNumber(parts.back());
  }
  if (result.port == kNoPort) return ProxyHostPort{};
  result.found = !result.host.isEmpty();
  return result;
}

ProxyHostPort wizardHostAndPort(const QString& entry) {
  ProxyHostPort result;
  const QStringList parts = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (parts.size() != 2) return result;
  result.port = portNumber(parts[1]);
  if (result.port == kNoPort) return ProxyHostPort{};
  result.found = true;
  result.host = parts[0];
  return result;
}

}  // namespace vesk::enrolwise

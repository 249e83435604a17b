#include "network/ProxyText.h"

#include <QRegularExpression>
#include <QStringList>

namespace vesk::enrolwise {
namespace {

QStringList listEntries(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
  return text.split(separators, Qt::SkipEmptyParts);
}

/// A decimal port number, 0 when the text is not one.
int portNumber(const QString& text) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  return ok && value <= 0x7fffffffu ? static_cast<int>(value) : 0;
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
  result.found = !result.host.isEmpty();
  return result;
}

ProxyHostPort wizardHostAndPort(const QString& entry) {
  ProxyHostPort result;
  const QStringList parts = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (parts.size() != 2) return result;
  result.found = true;
  result.host = parts[0];
  result.port = portNumber(parts[1]);
  return result;
}

}  // namespace vesk::enrolwise

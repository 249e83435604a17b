#include "page_rules.h"

namespace vesk::q7 {

bool isAllowPage(const QString& urlText, const QString& allow) {
  if (allow.isEmpty()) return false;
  int end = urlText.size();
  for (QChar stop : {QChar('?'), QChar('#')}) {
    const int at = urlText.indexOf(stop);
    if (at >= 0 && at < end) end = at;
  }
  return urlText.left(end).contains(allow, Qt::CaseInsensitive);
}

QUrl authorizationLoadUrl(const QUrl& page) {
  // Encoded text: letters outside ASCII survive as UTF-8 escapes.
  QByteArray text = page.toEncoded();
  text.replace("+", "%2B");
  text += "&viewmode=desktop";
  return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool mayHandToSystem(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto");
}

bool isMailLink(const QUrl& url) {
  return url.toString().startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

QByteArray acceptLanguage(const QByteArray& locale) { return locale + ",en-US;q=0.5"; }

QByteArray windowLocale(const QString& locale) {
  QString text = locale;
  text.replace('_', '-');
  QByteArray out;
  for (QChar c : text) {
    if (c.unicode() < 0x80) out += static_cast<char>(c.unicode());
  }
  return out;
}

}  // namespace vesk::q7

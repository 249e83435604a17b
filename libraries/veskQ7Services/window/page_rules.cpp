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
  // The locale comes from a client's request and ends up in a header line:
  // it ends at the first character a language tag cannot hold, so nothing
  // after a line break or a ";" can become part of the tag.
  QByteArray out;
  for (const QChar c : locale) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-')
      out += static_cast<char>(u);
    else if (u == '_')
      out += '-';
    else
      break;
  }
  return out;
}

}  // namespace vesk::q7

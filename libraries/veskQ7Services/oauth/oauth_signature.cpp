#include "oauth_signature.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>

namespace vesk::q7 {

QByteArray oauthPercentEncode(const QString& text) {
  // Qt leaves exactly the unreserved set alone and writes capital hex digits.
  return text.toUtf8().toPercentEncoding();
}

QByteArray baseStringUri(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  QByteArray out = scheme.toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLower().toLatin1();
  const int port = url.port();
  const bool defaultPort = port == -1 || (scheme == QLatin1String("http") && port == 80) ||
                           (scheme == QLatin1String("https") && port == 443);
  if (!defaultPort) out += ':' + QByteArray::number(port);
  QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
  out += path.isEmpty() ? QByteArray("/") : path;
  return out;
}

QByteArray signatureBaseString(const QByteArray& method, const QUrl& url, const OAuthParameters& parameters) {
  QList<QPair<QByteArray, QByteArray>> encoded;
  encoded.reserve(parameters.size());
  for (const auto& [name, value] : parameters)
    encoded.append(qMakePair(oauthPercentEncode(name), oauthPercentEncode(value)));
  std::sort(encoded.begin(), encoded.end());
  QByteArray normalised;
  for (const auto& [name, value] : encoded) {
    if (!normalised.isEmpty()) normalised += '&';
    normalised += name + '=' + value;
  }
  return method.toUpper() + '&' + baseStringUri(url).toPercentEncoding() + '&' +
         normalised.toPercentEncoding();
}

QByteArray hmacSha1Signature(const QByteArray& baseString, const QString& consumerSecret,
                             const QString& tokenSecret) {
  const QByteArray key = oauthPercentEncode(consumerSecret) + '&' + oauthPercentEncode(tokenSecret);
  return QMessageAuthenticationCode::hash(baseString, key, QCryptographicHash::Sha1).toBase64();
}

QByteArray authorizationHeader(const OAuthParameters& protocolParameters) {
  QByteArray out = "OAuth ";
  bool first = true;
  for (const auto& [name, value] : protocolParameters) {
    if (!first) out += ", ";
    first = false;
    out += oauthPercentEncode(name) + "=\"" + oauthPercentEncode(value) + '"';
  }
  return out;
}

QByteArray formEncode(const OAuthParameters& parameters) {
  QByteArray out;
  for (const auto& [name, value] : parameters) {
    if (!out.isEmpty()) out += '&';
    out += oauthPercentEncode(name) + '=' + oauthPercentEncode(value);
  }
  return out;
}

OAuthParameters formDecode(const QByteArray& body) {
  auto decode = [](QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
  };
  OAuthParameters out;
  for (const QByteArray& part : body.split('&')) {
    if (part.isEmpty()) continue;
    const int equals = part.indexOf('=');
    if (equals < 0) {
      out.append(OAuthParameter(decode(part), QString()));
    } else {
      out.append(OAuthParameter(decode(part.left(equals)), decode(part.mid(equals + 1))));
    }
  }
  return out;
}

QString newNonce() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

}  // namespace vesk::q7

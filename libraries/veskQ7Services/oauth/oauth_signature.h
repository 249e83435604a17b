#pragma once
// OAuth 1.0a request signing (RFC 5849, HMAC-SHA1) as plain functions.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace vesk::q7 {

/// One request parameter, name and value as text (sent as UTF-8).
using OAuthParameter = QPair<QString, QString>;
using OAuthParameters = QList<OAuthParameter>;

/// RFC 3986 percent-encoding of the UTF-8 form: only A-Z a-z 0-9 - . _ ~ stay as they are.
QByteArray oauthPercentEncode(const QString& text);

/// The base string URI: scheme and host in small letters, the port only when
/// it is not the scheme's default, the encoded path ("/" when empty), no query
/// or fragment.
QByteArray baseStringUri(const QUrl& url);

/// The signature base string: method, base string URI and the normalised
/// parameters (every parameter encoded, sorted by name then value, joined),
/// each encoded and joined by "&". `parameters` are the protocol parameters
/// plus those of the query and of a form-encoded body; never oauth_signature.
QByteArray signatureBaseString(const QByteArray& method, const QUrl& url, const OAuthParameters& parameters);

/// HMAC-SHA1 of the base string under "consumerSecret&tokenSecret" (each
/// encoded), base64-encoded.
QByteArray hmacSha1Signature(const QByteArray& baseString, const QString& consumerSecret,
                             const QString& tokenSecret);

/// The Authorization header value: "OAuth " followed by name="value" pairs
/// joined by ", ", names and values encoded.
QByteArray authorizationHeader(const OAuthParameters& protocolParameters);

/// A form-encoded body of the parameters (RFC 3986 encoding, "&"-joined).
QByteArray formEncode(const OAuthParameters& parameters);

/// Reads a form-encoded reply ("a=1&b=2"): "+" is a blank, percent escapes
/// are decoded as UTF-8. A part without "=" gives a name with an empty value.
OAuthParameters formDecode(const QByteArray& body);

/// A new nonce: 32 hexadecimal digits from the system's random source.
QString newNonce();

}  // namespace vesk::q7

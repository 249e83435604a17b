#include "KQOAuthRequest.h"

#include <QDateTime>
#include <QUrlQuery>

using vesk::q7::OAuthParameters;

void KQOAuthRequest::initRequest(RequestType type, const QUrl& endpoint, RequestHttpMethod method) {
  type_ = type;
  endpoint_ = endpoint;
  method_ = method;
}

bool KQOAuthRequest::isEndpointValid() const {
  const QString scheme = endpoint_.scheme().toLower();
  return endpoint_.isValid() && !endpoint_.host().isEmpty() &&
         (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool KQOAuthRequest::isValid() const {
  if (consumerKey_.isEmpty()) return false;
  switch (type_) {
    case TemporaryCredentials:
      return true;
    case AccessToken:
      return !token_.isEmpty() && !verifier_.isEmpty();
    case AuthorizedRequest:
      return !token_.isEmpty();
  }
  return false;
}

OAuthParameters KQOAuthRequest::protocolParameters() const {
  OAuthParameters out{
      {"oauth_consumer_key", consumerKey_},
      {"oauth_nonce", vesk::q7::newNonce()},
      {"oauth_signature_method", "HMAC-SHA1"},
      {"oauth_timestamp", QString::number(QDateTime::currentSecsSinceEpoch())},
      {"oauth_version", "1.0"},
  };
  if (type_ == TemporaryCredentials) out.append(vesk::q7::OAuthParameter("oauth_callback", "oob"));
  if (type_ != TemporaryCredentials) out.append(vesk::q7::OAuthParameter("oauth_token", token_));
  if (type_ == AccessToken) out.append(vesk::q7::OAuthParameter("oauth_verifier", verifier_));
  return out;
}

KQOAuthRequest::Signed KQOAuthRequest::sign() const {
  OAuthParameters extra;
  for (auto it = additional_.cbegin(); it != additional_.cend(); ++it)
    extra.append(vesk::q7::OAuthParameter(it.key(), it.value()));

  QUrl url = endpoint_;
  QByteArray body;
  if (method_ == GET && !extra.isEmpty()) {
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty()) query += '&';
    url.setQuery(QString::fromLatin1(query + vesk::q7::formEncode(extra)), QUrl::StrictMode);
  } else if (method_ == POST) {
    body = vesk::q7::formEncode(extra);
  }

  OAuthParameters protocol = protocolParameters();
  OAuthParameters signedOver = protocol + vesk::q7::formDecode(url.query(QUrl::FullyEncoded).toLatin1());
  if (method_ == POST) signedOver += extra;
  const QByteArray base = vesk::q7::signatureBaseString(method_ == POST ? "POST" : "GET", url, signedOver);
  const QString tokenSecret = type_ == TemporaryCredentials ? QString() : tokenSecret_;
  protocol.append(vesk::q7::OAuthParameter("oauth_signature", QString::fromLatin1(vesk::q7::hmacSha1Signature(
                                                                  base, consumerSecret_, tokenSecret))));

  Signed out;
  out.request.setUrl(url);
  out.request.setRawHeader("Authorization", vesk::q7::authorizationHeader(protocol));
  if (method_ == POST) {
    out.request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  }
  out.body = body;
  return out;
}

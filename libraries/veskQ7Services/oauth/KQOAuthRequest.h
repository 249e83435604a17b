#pragma once
// One OAuth 1.0a request to be signed and sent by KQOAuthManager.

#include <QByteArray>
#include <QMultiMap>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include "oauth_signature.h"

class KQOAuthRequest {
 public:
  enum RequestType { TemporaryCredentials, AccessToken, AuthorizedRequest };
  enum RequestHttpMethod { GET, POST };

  KQOAuthRequest() = default;

  void initRequest(RequestType type, const QUrl& endpoint, RequestHttpMethod method);
  void setConsumerKey(const QString& key) { consumerKey_ = key; }
  void setConsumerSecretKey(const QString& secret) { consumerSecret_ = secret; }
  /// Parameters sent with the request and covered by its signature: in the
  /// form-encoded body of a POST, in the query of a GET.
  void setAdditionalParameters(const QMultiMap<QString, QString>& parameters) { additional_ = parameters; }
  /// Writes the request's steps (never its credentials or signature) to the Qt debug stream.
  void setEnableDebugOutput(bool enabled) { debug_ = enabled; }

  void setToken(const QString& token) { token_ = token; }
  void setTokenSecret(const QString& secret) { tokenSecret_ = secret; }
  void setVerifier(const QString& verifier) { verifier_ = verifier; }

  RequestType requestType() const { return type_; }
  RequestHttpMethod httpMethod() const { return method_; }
  const QUrl& endpoint() const { return endpoint_; }
  const QString& consumerKey() const { return consumerKey_; }
  const QString& consumerSecretKey() const { return consumerSecret_; }
  bool debugOutput() const { return debug_; }

  /// The endpoint is an absolute http or https URL with a host.
  bool isEndpointValid() const;
  /// Every parameter the request type needs is present.
  bool isValid() const;

  /// The signed request: Authorization header, a fresh nonce and time stamp,
  /// and the body a POST sends (empty for a GET, whose parameters go in the URL).
  struct Signed {
    QNetworkRequest request;
    QByteArray body;
  };
  Signed sign() const;

 private:
  vesk::q7::OAuthParameters protocolParameters() const;

  RequestType type_ = TemporaryCredentials;
  RequestHttpMethod method_ = POST;
  QUrl endpoint_;
  QString consumerKey_;
  QString consumerSecret_;
  QString token_;
  QString tokenSecret_;
  QString verifier_;
  QMultiMap<QString, QString> additional_;
  bool debug_ = false;
};

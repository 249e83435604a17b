#pragma once
// Sends OAuth 1.0a requests and follows the three-legged flow: temporary
// credentials, the user's authorization, token credentials, signed requests.

#include <QByteArray>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

#include "KQOAuthRequest.h"

class QNetworkAccessManager;
class QNetworkReply;

class KQOAuthManager : public QObject {
  Q_OBJECT

 public:
  enum KQOAuthError {
    NoError = 0,
    NetworkError = 1,            // time-out, cannot connect, TLS failure
    RequestEndpointError = 2,    // the URL is not an http(s) URL with a host
    RequestValidationError = 3,  // a needed parameter is missing
    RequestUnauthorized = 4,     // the request needs tokens that were never received
    RequestError = 5,            // no request given
    // The manager cannot send at all. Never set here: its network access
    // lives as long as it does, and Qt sends even while it reports the
    // network as not accessible, so refusing then would only fail sign-ins
    // that could work (a proxy on this machine, say).
    ManagerError = 6,
  };

  explicit KQOAuthManager(QObject* parent = nullptr);
  ~KQOAuthManager() override;

  /// Signs and sends `request` (not taken over; it may be deleted afterwards).
  /// A temporary-credentials request also sets the consumer credentials that
  /// the later steps sign with. lastError() tells whether it was sent.
  void executeRequest(KQOAuthRequest* request);

  /// Opens no browser: emits showPage() with `authorizeUrl` and the temporary
  /// token as the query item "oauth_token". RequestUnauthorized without a token.
  void getUserAuthorization(QUrl authorizeUrl);

  /// Takes "oauth_token" and "oauth_verifier" (the most recent entry of each,
  /// form-encoded as the service sent them), keeps the verifier for the
  /// access-token request and emits authorizationReceived().
  void onVerificationReceived(QMultiMap<QString, QString> response);

  /// Before token credentials were received: the access-token request to
  /// `url` (temporary token and verifier). Afterwards: a request signed with
  /// the token credentials, e.g. a GET of a resource.
  void getUserAccessTokens(QUrl url, KQOAuthRequest::RequestHttpMethod method);

  KQOAuthError lastError() const { return error_; }

  /// The most the account service sends in answer to a request of `type`:
  /// a token reply is a few form-encoded pairs, a user record a small XML
  /// document. A longer reply is abandoned as it arrives and reported as a
  /// failure without an answer (NetworkError, an empty requestReady()).
  static qint64 maxReplyBytes(KQOAuthRequest::RequestType type);

  /// Writes the steps (never tokens, secrets or signatures) to the Qt debug stream.
  void setEnableDebugOutput(bool enabled) { debug_ = enabled; }

 signals:
  void temporaryTokenReceived(QString temporaryToken, QString temporaryTokenSecret);
  void authorizationReceived(QString token, QString verifier);
  void accessTokenReceived(QString token, QString tokenSecret);
  /// Every reply body; empty when the request failed without an HTTP answer.
  void requestReady(QByteArray reply);
  void showPage(QUrl url);

 private:
  void send(const KQOAuthRequest& request);
  void onReplyFinished(QNetworkReply* reply, KQOAuthRequest::RequestType type, const QByteArray& body,
                       bool tooLarge);

  const std::unique_ptr<QNetworkAccessManager> network_;
  KQOAuthError error_ = NoError;
  bool debug_ = false;
  QString consumerKey_;
  QString consumerSecret_;
  QString temporaryToken_;
  QString temporaryTokenSecret_;
  QString verifier_;
  QString token_;
  QString tokenSecret_;
  bool haveTokenCredentials_ = false;
};

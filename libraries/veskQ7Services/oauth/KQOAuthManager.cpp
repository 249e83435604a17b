#include "KQOAuthManager.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <memory>

namespace {

/// What is taken of a reply at a time.
constexpr qint64 kReadAhead = 64 * 1024;

const char* typeName(KQOAuthRequest::RequestType type) {
  switch (type) {
    case KQOAuthRequest::TemporaryCredentials:
      return "request-token";
    case KQOAuthRequest::AccessToken:
      return "access-token";
    case KQOAuthRequest::AuthorizedRequest:
      return "signed";
  }
  return "";
}

// For logs: where a request goes, without its query (which may hold a token).
QString endpointForLog(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString firstValue(const vesk::q7::OAuthParameters& pairs, const QString& name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

KQOAuthManager::KQOAuthManager(QObject* parent)
    : QObject(parent), network_(std::make_unique<QNetworkAccessManager>()) {}

KQOAuthManager::~KQOAuthManager() = default;

void KQOAuthManager::executeRequest(KQOAuthRequest* request) {
  if (request == nullptr) {
    error_ = RequestError;
    return;
  }
  if (request->debugOutput()) debug_ = true;
  if (!request->isEndpointValid()) {
    error_ = RequestEndpointError;
    return;
  }
  if (!request->isValid()) {
    error_ = RequestValidationError;
    return;
  }
  if (request->requestType() == KQOAuthRequest::TemporaryCredentials) {
    consumerKey_ = request->consumerKey();
    consumerSecret_ = request->consumerSecretKey();
    temporaryToken_.clear();
    temporaryTokenSecret_.clear();
    verifier_.clear();
    token_.clear();
    tokenSecret_.clear();
    haveTokenCredentials_ = false;
  }
  error_ = NoError;
  send(*request);
}

void KQOAuthManager::send(const KQOAuthRequest& request) {
  KQOAuthRequest::Signed prepared = request.sign();
  if (debug_) {
    qDebug().noquote() << "KQOAuthManager::send:" << typeName(request.requestType())
                       << (request.httpMethod() == KQOAuthRequest::POST ? "POST" : "GET") << "to"
                       << endpointForLog(request.endpoint());
  }
  QNetworkReply* reply = request.httpMethod() == KQOAuthRequest::POST
                             ? network_->post(prepared.request, prepared.body)
                             : network_->get(prepared.request);
  const KQOAuthRequest::RequestType type = request.requestType();
  const qint64 limit = maxReplyBytes(type);
  // The body is taken as it arrives and abandoned once it passes the limit:
  // neither Qt's buffer nor this one ever holds much more than the limit.
  reply->setReadBufferSize(kReadAhead);
  auto body = std::make_shared<QByteArray>();
  auto tooLarge = std::make_shared<bool>(false);
  auto abandonPastLimit = [reply, body, tooLarge, limit] {
    if (*tooLarge) return;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (body->size() > limit || (announced.isValid() && announced.toLongLong() > limit)) {
      *tooLarge = true;
      *body = QByteArray();
      reply->abort();
    }
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, abandonPastLimit);
  connect(reply, &QNetworkReply::readyRead, this, [reply, body, tooLarge, abandonPastLimit] {
    while (!*tooLarge && reply->bytesAvailable() > 0) {
      body->append(reply->read(kReadAhead));
      abandonPastLimit();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, type, body, tooLarge, abandonPastLimit] {
    if (!*tooLarge) {
      body->append(reply->readAll());
      abandonPastLimit();
    }
    onReplyFinished(reply, type, *body, *tooLarge);
  });
}

qint64 KQOAuthManager::maxReplyBytes(KQOAuthRequest::RequestType type) {
  return type == KQOAuthRequest::AuthorizedRequest ? 256 * 1024 : 16 * 1024;
}

void KQOAuthManager::onReplyFinished(QNetworkReply* reply, KQOAuthRequest::RequestType type,
                                     const QByteArray& body, bool tooLarge) {
  reply->deleteLater();
  if (tooLarge) {
    error_ = NetworkError;
    if (debug_) {
      qDebug().noquote() << "KQOAuthManager::onReplyFinished:" << typeName(type) << "reply passed"
                         << maxReplyBytes(type) << "bytes and was abandoned";
    }
    emit requestReady(QByteArray());
    return;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    error_ = NetworkError;
    if (debug_) {
      qDebug().noquote() << "KQOAuthManager::onReplyFinished:" << typeName(type)
                         << "failed without an answer:" << reply->errorString();
    }
    emit requestReady(QByteArray());
    return;
  }
  const int code = status.toInt();
  error_ = code == 401 ? RequestUnauthorized : NoError;
  if (debug_) {
    qDebug().noquote() << "KQOAuthManager::onReplyFinished:" << typeName(type) << "answered with status"
                       << code << "and" << body.size() << "bytes";
  }
  const bool success = code >= 200 && code < 300;
  const vesk::q7::OAuthParameters pairs = vesk::q7::formDecode(body);

  // The tokens are kept before anyone hears of the reply: a receiver of the
  // body may already send the next request, which is signed with them.
  bool tokenSignal = false;
  if (success && type == KQOAuthRequest::TemporaryCredentials) {
    temporaryToken_ = firstValue(pairs, "oauth_token");
    temporaryTokenSecret_ = firstValue(pairs, "oauth_token_secret");
    tokenSignal = true;
  } else if (success && type == KQOAuthRequest::AccessToken && !firstValue(pairs, "oauth_token").isEmpty()) {
    token_ = firstValue(pairs, "oauth_token");
    tokenSecret_ = firstValue(pairs, "oauth_token_secret");
    haveTokenCredentials_ = true;
    tokenSignal = true;
  }

  QPointer<KQOAuthManager> alive(this);
  emit requestReady(body);
  if (!alive || !tokenSignal) return;
  if (type == KQOAuthRequest::TemporaryCredentials) {
    emit temporaryTokenReceived(temporaryToken_, temporaryTokenSecret_);
  } else {
    emit accessTokenReceived(token_, tokenSecret_);
  }
}

void KQOAuthManager::getUserAuthorization(QUrl authorizeUrl) {
  if (temporaryToken_.isEmpty()) {
    error_ = RequestUnauthorized;
    return;
  }
  error_ = NoError;
  QUrlQuery query(authorizeUrl);
  query.addQueryItem("oauth_token", QString::fromLatin1(QUrl::toPercentEncoding(temporaryToken_)));
  authorizeUrl.setQuery(query);
  emit showPage(authorizeUrl);
}

void KQOAuthManager::onVerificationReceived(QMultiMap<QString, QString> response) {
  auto decode = [](const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
  };
  const QString token = decode(response.value("oauth_token"));
  verifier_ = decode(response.value("oauth_verifier"));
  error_ = NoError;
  if (debug_)
    qDebug() << "KQOAuthManager::onVerificationReceived: verifier kept for the access-token request";
  emit authorizationReceived(token, verifier_);
}

void KQOAuthManager::getUserAccessTokens(QUrl url, KQOAuthRequest::RequestHttpMethod method) {
  KQOAuthRequest request;
  request.setConsumerKey(consumerKey_);
  request.setConsumerSecretKey(consumerSecret_);
  if (haveTokenCredentials_) {
    request.initRequest(KQOAuthRequest::AuthorizedRequest, url, method);
    request.setToken(token_);
    request.setTokenSecret(tokenSecret_);
  } else {
    request.initRequest(KQOAuthRequest::AccessToken, url, method);
    request.setToken(temporaryToken_);
    request.setTokenSecret(temporaryTokenSecret_);
    request.setVerifier(verifier_);
  }
  if (!request.isEndpointValid()) {
    error_ = RequestEndpointError;
    return;
  }
  if (consumerKey_.isEmpty()) {
    error_ = RequestValidationError;
    return;
  }
  if (!request.isValid()) {
    error_ = RequestUnauthorized;
    return;
  }
  error_ = NoError;
  send(request);
}

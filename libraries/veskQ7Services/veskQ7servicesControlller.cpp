#include "veskQ7servicesControlller.h"

#include <QDebug>
#include <QSslSocket>

#include "reply_rules.h"

// Debug lines name the steps, the user id and a problem's name: tokens,
// secrets, verifiers, signatures and reply bodies never go to the log.

veskQ7servicesControlller::veskQ7servicesControlller() {
  window_ = std::make_unique<VeskQ7Dialog>();
  createOAuthObjects(true);
  connect(window_.get(), &VeskQ7Dialog::verificationReceived, this,
          &veskQ7servicesControlller::verificationReceived);
  connect(window_.get(), &VeskQ7Dialog::closeDialog, this, &veskQ7servicesControlller::closeDialog);
  connect(window_.get(), &VeskQ7Dialog::processReplay, this, &veskQ7servicesControlller::proccessReplay);
  connect(this, &veskQ7servicesControlller::FinishAuthentification, this,
          &veskQ7servicesControlller::FinishAuthentificationReceive, Qt::DirectConnection);
  timeOut_.setInterval(settings_.timeOut());

  if (QSslSocket::supportsSsl()) {
    qDebug() << "veskQ7servicesControlller::veskQ7servicesControlller: Supports SSL Enabled";
  } else {
    finish(veskQ7ServicesSslNotSupported);
  }
  applyProxy();
}

veskQ7servicesControlller::~veskQ7servicesControlller() {
  timeOut_.stop();
  // The manager's pending replies refer to it; it goes before the window.
  manager_.reset();
  request_.reset();
  window_.reset();
}

void veskQ7servicesControlller::createOAuthObjects(bool debugOutput) {
  request_ = std::make_unique<KQOAuthRequest>();
  manager_ = std::make_unique<KQOAuthManager>();
  request_->setEnableDebugOutput(debugOutput);
}

void veskQ7servicesControlller::applyProxy() {
  IEProxyConfig config;
  if (!config.lookup()) return;
  bool number = false;
  const uint port = config.port.toUInt(&number, 10);
  // A proxy that asks for credentials gets those of the configuration.
  proxy_ = QNetworkProxy(QNetworkProxy::HttpProxy, config.host, number && port <= 65535 ? quint16(port) : 0,
                         config.user, config.password);
  QNetworkProxy::setApplicationProxy(proxy_);
  qDebug() << "veskQ7servicesControlller::applyProxy: the system proxy serves the sign-in";
}

bool veskQ7servicesControlller::startOAuthProcess() {
  // A sign-in that has already ended (no TLS) shows no window.
  if (!running()) return result_;
  getAccess();
  if (running()) window_->startBringToFront();
  while (running()) {
    restartWantsWindow_ = false;
    window_->exec();  // returns once the window is closed or hidden
    if (!running()) break;
    if (!restartWantsWindow_) {
      // The Allow page hid the window: the remaining steps run unseen, so they
      // are bounded by the reply time-out. A restart wants the window back.
      if (!timeOut_.isActive()) armTimeout();
      waitLoop_.exec();
    }
    if (running()) window_->showAgain();
  }
  return result_;
}

void veskQ7servicesControlller::getAccess() {
  connect(manager_.get(), &KQOAuthManager::temporaryTokenReceived, this,
          &veskQ7servicesControlller::onTemporaryTokenReceived, Qt::UniqueConnection);
  connect(manager_.get(), &KQOAuthManager::authorizationReceived, this,
          &veskQ7servicesControlller::onAuthorizationReceived, Qt::UniqueConnection);
  connect(manager_.get(), &KQOAuthManager::accessTokenReceived, this,
          &veskQ7servicesControlller::onAccessTokenReceived, Qt::UniqueConnection);
  connect(manager_.get(), &KQOAuthManager::requestReady, this, &veskQ7servicesControlller::onRequestReady,
          Qt::UniqueConnection);
  connect(manager_.get(), &KQOAuthManager::showPage, this, &veskQ7servicesControlller::showPage,
          Qt::UniqueConnection);
  userId_.clear();

  request_->initRequest(KQOAuthRequest::TemporaryCredentials,
                        QUrl::fromEncoded(settings_.requestEndPoint().toLatin1(), QUrl::StrictMode),
                        KQOAuthRequest::POST);
  request_->setConsumerKey(settings_.consumerKey());
  request_->setConsumerSecretKey(settings_.consumerSecret());
  QMultiMap<QString, QString> parameters;
  parameters.insert("x_oauth_tnwk_product_line_code", productLineCode_);
  parameters.insert("x_oauth_tnwk_serial_number", serialNumber_);
  request_->setAdditionalParameters(parameters);
  qDebug() << "veskQ7servicesControlller::getAccess: requesting a temporary token";
  manager_->executeRequest(request_.get());
  // A request that could not even be sent fails now rather than at the time-out.
  if (manager_->lastError() != KQOAuthManager::NoError) {
    checkOAuthError(manager_->lastError());
    return;
  }
  armTimeout();
}

void veskQ7servicesControlller::onTemporaryTokenReceived(QString temporaryToken, QString) {
  if (!running() || temporaryToken.isEmpty()) return;
  stopTimeout();
  qDebug() << "veskQ7servicesControlller::onTemporaryTokenReceived: Temporary token received";
  checkOAuthError(manager_->lastError());
  if (manager_->lastError() == KQOAuthManager::NoError) {
    manager_->getUserAuthorization(QUrl(settings_.userAuthURL()));
  }
}

void veskQ7servicesControlller::showPage(QUrl url) {
  if (!running()) return;
  qDebug() << "veskQ7servicesControlller::showPage: showing the authorization page";
  window_->setPageToShow(url);
}

void veskQ7servicesControlller::verificationReceived() {
  if (!running()) return;
  qDebug() << "veskQ7servicesControlller::verificationReceived: the user allowed access";
  armTimeout();
  manager_->onVerificationReceived(verification_);
}

void veskQ7servicesControlller::onAuthorizationReceived(QString, QString) {
  if (!running()) return;
  qDebug() << "veskQ7servicesControlller::onAuthorizationReceived";
  manager_->getUserAccessTokens(QUrl(settings_.userAccessTokens()), KQOAuthRequest::POST);
  checkOAuthError(manager_->lastError());
}

void veskQ7servicesControlller::onAccessTokenReceived(QString, QString) {}

void veskQ7servicesControlller::onAuthorizedRequestDone() {}

void veskQ7servicesControlller::onRequestReady(QByteArray reply) {
  if (!running()) return;
  if (reply.isEmpty()) {
    qDebug() << "veskQ7servicesControlller::onRequestReady: NetworkError";
    finish(veskQ7ServicesNetworkError);
    return;
  }
  qDebug() << "veskQ7servicesControlller::onRequestReady: onRequestReady called";
  if (reply.contains("xoauth_problem")) {
    const veskQ7ServicesError code = vesk::q7::problemCode(reply);
    // The problem's name, not the body: a reply may carry tokens beside it.
    // Texts from the service are written quoted, so they cannot fake log lines.
    qDebug() << "veskQ7servicesControlller::onRequestReady: xoauth_problem noted ="
             << vesk::q7::problemName(reply) << "error" << int(code);
    finish(code);
    return;
  }
  if (reply.contains("OrduGuid")) {
    const vesk::xml::ShapeVerdict shape = vesk::q7::userRecordShape(reply);
    if (shape != vesk::xml::ShapeVerdict::Fits) {
      qDebug() << "veskQ7servicesControlller::onRequestReady: the user record was refused:"
               << vesk::xml::describe(shape);
    }
    guid_ = vesk::q7::orduGuid(reply);
    if (guid_.isEmpty()) {
      qDebug() << "veskQ7servicesControlller::onRequestReady: the user record holds no GUID";
      finish(veskQ7ServicesRequestError);
    } else {
      qDebug() << "veskQ7servicesControlller::onRequestReady: user record received";
      finish(veskQ7ServicesNoError);
    }
    return;
  }
  for (const auto& [name, value] : vesk::q7::rawReplyPairs(reply)) {
    if (name == "oauth_token") {
      qDebug() << "veskQ7servicesControlller::onRequestReady: token received";
      verification_.insert("oauth_token", QString::fromUtf8(value));
    } else if (name == "oauth_token_secret") {
      verification_.insert("oauth_verifier", QString::fromUtf8(value));
    } else if (name == "x_oauth_user_guid") {
      stopTimeout();
      userId_ = QString::fromUtf8(value);
      qDebug() << "veskQ7servicesControlller::onRequestReady: User ID:" << userId_
               << "- fetching the user record";
      manager_->getUserAccessTokens(QUrl::fromEncoded(settings_.restApiUrl().toUtf8() + value),
                                    KQOAuthRequest::GET);
      window_->hide();
      if (manager_->lastError() != KQOAuthManager::NoError) {
        checkOAuthError(manager_->lastError());
        return;
      }
      armTimeout();
    }
  }
}

void veskQ7servicesControlller::checkOAuthError(int code) {
  qDebug() << "veskQ7servicesControlller::checkOAuthError:" << vesk::q7::oauthErrorText(code);
  if (code != 0) finish(static_cast<veskQ7ServicesError>(code));
}

void veskQ7servicesControlller::finish(veskQ7ServicesError code) {
  if (!running()) return;
  error_ = code;
  emit FinishAuthentification(code == veskQ7ServicesNoError);
}

void veskQ7servicesControlller::FinishAuthentificationReceive(bool ok) {
  if (ok) error_ = veskQ7ServicesNoError;
  window_->close();
  result_ = ok;
  stopTimeout();
  waitLoop_.quit();
}

void veskQ7servicesControlller::finishByTimeOut() {
  qDebug() << "veskQ7servicesControlller::finishByTimeOut: no reply in time";
  finish(veskQ7ServicesNetworkError);
}

void veskQ7servicesControlller::closeDialog() {
  if (error_ == veskQ7ServicesNotFinished) {
    qDebug() << "veskQ7servicesControlller::closeDialog: cancelled by the user";
    error_ = veskQ7ServicesCancelledByUser;
    stopTimeout();
    waitLoop_.quit();
  }
}

void veskQ7servicesControlller::proccessReplay(QString errorDescription) {
  if (!running() || !errorDescription.contains(QLatin1String("xoauth_problem"))) return;
  qDebug() << "veskQ7servicesControlller::proccessReplay: the page reports a problem, starting again";
  // Runs from a page event of the window, never from a signal of the objects it replaces.
  createOAuthObjects(false);
  getAccess();
  // A window that the Allow page hid must come back for the new attempt.
  if (!window_->isVisible()) {
    restartWantsWindow_ = true;
    waitLoop_.quit();
  }
}

void veskQ7servicesControlller::armTimeout() {
  connect(&timeOut_, &QTimer::timeout, this, &veskQ7servicesControlller::finishByTimeOut,
          Qt::UniqueConnection);
  timeOut_.start(settings_.timeOut());
}

void veskQ7servicesControlller::stopTimeout() {
  disconnect(&timeOut_, &QTimer::timeout, this, &veskQ7servicesControlller::finishByTimeOut);
  timeOut_.stop();
}

#pragma once
// One three-legged OAuth 1.0a sign-in: the request-token call, the service's
// authorization page in the sign-in window, the access-token call and the
// signed GET of the user record that holds the identity GUID.

#include <veskQ7Services/veskQ7Services.h>

#include <QByteArray>
#include <QEventLoop>
#include <QMultiMap>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "KQOAuthManager.h"
#include "KQOAuthRequest.h"
#include "SignOnSettings.h"
#include "VeskQ7Dialog.h"

class veskQ7servicesControlller : public QObject {
  Q_OBJECT

 public:
  veskQ7servicesControlller();
  ~veskQ7servicesControlller() override;

  void setProductLineCode(const QString& code) { productLineCode_ = code; }
  void setSerialNumber(const QString& number) { serialNumber_ = number; }
  void setWindowsTitle(const QString& title) { window_->setWindowTitle(title); }
  void setConnectingLabel(const QString& text) { window_->setConnectingLabel(text); }
  void setLocale(const QString& locale) { window_->setLocale(locale); }
  void setParentPID(long pid) { window_->setParentProcessId(pid); }
  bool startAutentification() { return startOAuthProcess(); }

  veskQ7ServicesError GetErrorCode() const { return error_; }
  QString GetUserIdString() const { return userId_; }
  QString GetOrduGuidString() const { return guid_; }

  VeskQ7Dialog* window() const { return window_.get(); }

 signals:
  /// The sign-in has finished: true with the GUID, false with an error code set.
  void FinishAuthentification(bool state);

 public slots:
  void onTemporaryTokenReceived(QString temporaryToken, QString temporaryTokenSecret);
  void onAuthorizationReceived(QString token, QString verifier);
  void onAccessTokenReceived(QString token, QString tokenSecret);
  void onAuthorizedRequestDone();
  void onRequestReady(QByteArray reply);
  bool startOAuthProcess();
  void showPage(QUrl url);
  void verificationReceived();
  void FinishAuthentificationReceive(bool ok);
  void finishByTimeOut();
  void closeDialog();
  void getAccess();
  void proccessReplay(QString errorDescription);

 private:
  bool running() const { return error_ == veskQ7ServicesNotFinished; }
  /// Ends an unfinished sign-in with `code`; a sign-in ends once, by its first finish.
  void finish(veskQ7ServicesError code);
  void checkOAuthError(int code);
  void armTimeout();
  void stopTimeout();
  void applyProxy();
  void createOAuthObjects(bool debugOutput);

  SignOnSettings settings_;
  std::unique_ptr<VeskQ7Dialog> window_;
  std::unique_ptr<KQOAuthManager> manager_;
  std::unique_ptr<KQOAuthRequest> request_;
  QMultiMap<QString, QString> verification_;
  QString productLineCode_;
  QString serialNumber_;
  QString userId_;
  QString guid_;
  veskQ7ServicesError error_ = veskQ7ServicesNotFinished;
  bool result_ = false;
  bool restartWantsWindow_ = false;
  QNetworkProxy proxy_;
  QTimer timeOut_;
  QEventLoop waitLoop_;
};

#pragma once
// The receiver of the reachability test's socket signals: it records what the
// socket reported, answers a proxy's request for credentials by asking the
// user, and keeps what the user entered. UI thread only.

#include <QAbstractSocket>
#include <QAuthenticator>
#include <QObject>
#include <QString>

#include <functional>

class QAuthenticator;
class QNetworkProxy;
class QWidget;

namespace vesk::enrolwise {

class CInternalData;

class EWProxyInfo : public QObject {
  Q_OBJECT

 public:
  EWProxyInfo() = default;

  /// Shows the credential form; true when the user accepted, and then
  /// userName() and password() are the texts entered.
  bool promptForCredentials(const QString& host, const QString& port);
  /// The proxy asked for credentials, or the host was found and the socket
  /// then reported an unknown error, or the last error was "proxy
  /// authentication required".
  bool proxyResponded() const;

  QString userName() const { return mUserName; }
  QString password() const { return mPassword; }
  void setUserName(const QString& name) { mUserName = name; }
  void setPassword(const QString& password) { mPassword = password; }
  void setParentWidget(QWidget* parent) { mParentWidget = parent; }
  void setInternalData(CInternalData* data) { mInternalData = data; }
  CInternalData* internalData() const { return mInternalData; }

  /// Called around the credential form: the reachability test stops its
  /// time-out while the user types.
  void setPromptObserver(std::function<void(bool shown)> observer) { mPromptObserver = std::move(observer); }

 public slots:
  void slotError(QAbstractSocket::SocketError error);
  void proxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
  void hostFound();

 private:
  void log(const QString& line) const;

  QWidget* mParentWidget = nullptr;
  QString mUserName;
  QString mPassword;
  int mLastError = 0;
  bool mHostFound = false;
  bool mAuthenticationRequested = false;
  CInternalData* mInternalData = nullptr;
  std::function<void(bool)> mPromptObserver;
};

}  // namespace vesk::enrolwise

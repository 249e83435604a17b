#include "network/EWProxyInfo.h"

#include "network/CredentialPrompt.h"
#include "wizard/InternalData.h"

#include <QAuthenticator>
#include <QNetworkProxy>

namespace vesk::enrolwise {

void EWProxyInfo::log(const QString& line) const {
  if (mInternalData) mInternalData->logNetworkStatus(line);
}

bool EWProxyInfo::promptForCredentials(const QString& host, const QString& port) {
  if (mPromptObserver) mPromptObserver(true);
  const EnteredCredentials entered = promptForProxyCredentials(mParentWidget, host, port);
  if (mPromptObserver) mPromptObserver(false);
  if (!entered.accepted) {
    log(QStringLiteral("Failed to retrieve user crendential."));
    return false;
  }
  mUserName = entered.userName;
  mPassword = entered.password;
  log(QStringLiteral("Retrieved user crendential."));
  return true;
}

bool EWProxyInfo::proxyResponded() const {
  return mAuthenticationRequested || (mHostFound && mLastError == QAbstractSocket::UnknownSocketError) ||
         mLastError == QAbstractSocket::ProxyAuthenticationRequiredError;
}

void EWProxyInfo::slotError(QAbstractSocket::SocketError error) {
  mLastError = error;
  log(QStringLiteral("EWProxyInfo::slotError : %1").arg(static_cast<int>(error)));
}

void EWProxyInfo::hostFound() {
  mHostFound = true;
  log(QStringLiteral("EWProxyInfo::hostFound()"));
}

void EWProxyInfo::proxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator) {
  if (!authenticator) {
    log(QStringLiteral("QAuthenticator is null in EWProxyInfo::proxyAuthenticationRequired()."));
    return;
  }
  mAuthenticationRequested = true;
  log(QStringLiteral("Protected Proxy"));
  if (promptForCredentials(proxy.hostName(), QString::number(proxy.port()))) {
    authenticator->setUser(mUserName);
    authenticator->setPassword(mPassword);
  } else {
    mHostFound = false;
  }
}

}  // namespace vesk::enrolwise

#include "SignOnSettings.h"

#include <platform/folders.h>
#include <platform/settings.h>

#include <plainini/plain_ini.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <climits>

using vesk::platform::Setting;

namespace {

QString settingText(Setting which) { return QString::fromStdString(vesk::platform::setting(which)); }

const QLatin1String kGroup("VeskQt_Sorrel");

}  // namespace

int timeOutMilliseconds(long long seconds) {
  if (seconds <= 0 || seconds > INT_MAX / 1000) return 30000;
  return static_cast<int>(seconds * 1000);
}

SignOnSettings::SignOnSettings() {
  setEnvironment(QString());
  setRequestEndPoint(QString());
  setUserAuthURL(QString());
  setUserAccessTokens(QString());
  setRestApiUrl(QString());
  setUserAccessAllow(QString());
  setTimeOut(0);
  const QString path = overrideFilePath();
  // The temporary folder is shared: a file someone else could have planted
  // or changed would steer the sign-in to another host.
  if (vesk::platform::checkFileTrust(QFile::encodeName(path).toStdString()) ==
      vesk::platform::FileTrust::Trusted) {
    readOverrideFile(path);
  }
}

QString SignOnSettings::overrideFilePath() { return QDir::tempPath() + "/veskQ7Services.ini"; }

void SignOnSettings::readOverrideFile(const QString& path) {
  // Read as plain text: Qt's settings reader would turn a stored variant into
  // the type it names, and a damaged one can crash it. Such a file is no
  // override of ours and is passed over whole.
  const vesk::plainini::PlainIni file = vesk::plainini::PlainIni::fromFile(path);
  if (file.broken()) {
    qDebug().noquote() << "SignOnSettings: the override file" << path
                       << "holds a value that is no plain text and is ignored";
    return;
  }
  // A value with an unquoted comma is its items joined as written.
  auto text = [&](const char* key) { return file.value(kGroup, QLatin1String(key)).value_or(QString()); };
  setEnvironment(text("environment"));
  setRequestEndPoint(text("requestEndPoint"));
  setUserAuthURL(text("userAuthURL"));
  setUserAccessTokens(text("UserAccessTokens"));
  setRestApiUrl(text("restApiUrl"));
  setUserAccessAllow(text("userAccessAllow"));
  bool number = false;
  const long long seconds = text("secondstimeOut").trimmed().toLongLong(&number);
  setTimeOut(number ? static_cast<int>(qBound<long long>(INT_MIN, seconds, INT_MAX)) : 0);
}

QString SignOnSettings::defaultUrl(const char* path) const {
  QString base =
      settingText(production_ ? Setting::ACCOUNT_SERVICE_URL : Setting::ACCOUNT_SERVICE_URL_STAGING);
  while (base.endsWith('/')) base.chop(1);
  return base + QLatin1String(path);
}

void SignOnSettings::setRequestEndPoint(const QString& url) {
  requestEndPoint_ = url.isEmpty() ? defaultUrl("/OAuth/RequestToken") : url;
}
void SignOnSettings::setUserAuthURL(const QString& url) {
  userAuthURL_ = url.isEmpty() ? defaultUrl("/OAuth/Authorize") : url;
}
void SignOnSettings::setUserAccessTokens(const QString& url) {
  userAccessTokens_ = url.isEmpty() ? defaultUrl("/OAuth/AccessToken") : url;
}
void SignOnSettings::setUserAccessAllow(const QString& url) {
  userAccessAllow_ = url.isEmpty() ? defaultUrl("/OAuth/Allow") : url;
}
void SignOnSettings::setRestApiUrl(const QString& url) {
  restApiUrl_ = url.isEmpty() ? defaultUrl("/api/accounts/v1/user/") : url;
}
void SignOnSettings::setTimeOut(int seconds) { timeOutMs_ = timeOutMilliseconds(seconds); }
void SignOnSettings::setEnvironment(const QString& environment) {
  production_ = environment != QLatin1String("STAGING");
}

QString SignOnSettings::consumerKey() const {
  return settingText(production_ ? Setting::CONSUMER_KEY : Setting::CONSUMER_KEY_STAGING);
}

QString SignOnSettings::consumerSecret() const {
  const QString enciphered =
      settingText(production_ ? Setting::CONSUMER_SECRET : Setting::CONSUMER_SECRET_STAGING);
  if (auto secret = decipherConsumerSecret(enciphered, settingText(Setting::PASS_PHRASE))) return *secret;
  return settingText(Setting::FALLBACK_SECRET);
}

std::optional<IEProxyConfig> splitProxyServer(const QString& server) {
  IEProxyConfig out;
  if (server.startsWith('[')) {
    const int close = server.indexOf(']');
    if (close < 0) return std::nullopt;
    out.host = server.mid(1, close - 1);
    if (server.mid(close + 1).startsWith(':')) out.port = server.mid(close + 2);
  } else {
    const QStringList pieces = server.split(':');
    out.host = pieces.value(0);
    out.port = pieces.value(1);
  }
  if (out.host.isEmpty()) return std::nullopt;
  return out;
}

#include "network/EWWebServiceQuery.h"

#include "network/BERErrorLog.h"
#include "network/CredentialPrompt.h"

#include <platform/http_get.h>

#include <chrono>

namespace vesk::enrolwise {
namespace {

constexpr int kProxyAuthenticationRequired = 407;
constexpr char kUserAgent[] = "User-Agent: EW Web Service";

/// An IPv6 address in brackets, as a URL or a proxy name writes it; a host
/// that has them already keeps them.
QString hostForUrl(const QString& host) {
  const bool bare = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
  return bare ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

}  // namespace

CEWWebServiceQuery::CEWWebServiceQuery(int proxyType, const QString& proxyHost, int proxyPort)
    : mProxyHost(proxyHost), mProxyType(proxyType), mProxyPort(proxyPort) {}

CEWWebServiceQuery::CEWWebServiceQuery() = default;

CEWWebServiceQuery::~CEWWebServiceQuery() = default;

void CEWWebServiceQuery::setURL(const QString& url) {
  if (url.isEmpty()) return;
  mUrlText = url;
  const QUrl interpreted = QUrl::fromUserInput(url);
  if (!interpreted.isValid()) return;
  const QString host = interpreted.host();
  const int port = interpreted.port();
  const QString scheme = interpreted.scheme();
  QUrl base;
  base.setScheme(scheme);
  base.setHost(host);
  if (port != -1) base.setPort(port);
  mHost = host;
  mPort = port;
  mScheme = scheme;
  if (!base.isValid()) return;
  mBaseUrl = base;
  // Path, query and fragment come from the parsed URL: counting off the base
  // URL's length from the whole text goes wrong as soon as the URL holds
  // something the base does not, such as a user name and password.
  const QUrl::FormattingOptions requestPart = QUrl::RemoveScheme | QUrl::RemoveAuthority;
  mPath = interpreted.toString(requestPart);
  mEncodedPath = interpreted.toEncoded(requestPart);
}

void CEWWebServiceQuery::setResponse(const QString& response) { mResponse = response.toUtf8(); }

void CEWWebServiceQuery::recordProductInfo(const QString& productLine, const QString& major,
                                           const QString& minor, const QString& language) {
  mErrorRecord.setShortProductInfo(productLine, major, minor, language);
}

void CEWWebServiceQuery::recordError(const QString& errorCode, const QString& errorMessage) {
  mErrorRecord.setError(mUrlText, errorCode, errorMessage);
}

void CEWWebServiceQuery::recordProperty(const QString& name, const QString& value) {
  mErrorRecord.setProperty(name, value);
}

void CEWWebServiceQuery::writeErrorRecord() {
  CBERErrorLog::appendErrorReport(mErrorRecord);
  mErrorRecord.clearError();
}

bool CEWWebServiceQuery::parseResponse() { return false; }

QString CEWWebServiceQuery::chooseProxyAuthScheme(const QStringList& offered) {
  for (const QLatin1String preferred : {QLatin1String("Negotiate"), QLatin1String("NTLM"),
                                        QLatin1String("Passport"), QLatin1String("Digest")}) {
    if (offered.contains(preferred, Qt::CaseInsensitive)) return preferred;
  }
  return QStringLiteral("Basic");
}

QString CEWWebServiceQuery::proxyName(const QString& proxyHost, int proxyPort) {
  return hostForUrl(proxyHost) + QLatin1Char(':') + QString::number(proxyPort);
}

bool CEWWebServiceQuery::isSecureUrlText(const QString& urlText) {
  return urlText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString CEWWebServiceQuery::requestUrl() const {
  const bool secure = isSecureUrlText(mUrlText);
  const int port = mPort != -1 ? mPort : (secure ? 443 : 80);
  return QStringLiteral("%1://%2:%3")
             .arg(secure ? QStringLiteral("https") : QStringLiteral("http"), hostForUrl(mHost),
                  QString::number(port)) +
         QString::fromLatin1(mEncodedPath);
}

bool CEWWebServiceQuery::runAttempt(int attempt, int& failure) {
  platform::HttpRequest request;
  request.url = requestUrl().toStdString();
  request.headers = {kUserAgent};
  request.timeout = std::chrono::milliseconds(qMax(1, mTimeoutMs));
  if (mProxyType == kNamedProxyType) {
    request.proxyMode = platform::ProxyMode::Named;
    request.proxy = proxyName(mProxyHost, mProxyPort).toStdString();
    request.proxyCredentials = mProxyCredentials;
  } else {
    request.proxyMode = attempt == 0 ? platform::ProxyMode::System : platform::ProxyMode::None;
  }
  const bool secure = isSecureUrlText(mUrlText);
  const QString defaultPort = secure ? QStringLiteral("443") : QStringLiteral("80");

  for (;;) {
    // Each send starts from nothing: a failed resend must not leave the old 407.
    mStatus = 0;
    const platform::HttpResponse reply = platform::httpGet(request);
    mStatus = static_cast<int>(reply.status);
    const bool received =
        reply.error == platform::HttpError::None || reply.error == platform::HttpError::ProxyAuthRequired;
    if (!received) {
      failure = static_cast<int>(reply.error);
      return false;
    }
    if (mStatus == kProxyAuthenticationRequired) {
      QStringList offered;
      for (const std::string& scheme : reply.proxyAuthSchemes) offered << QString::fromStdString(scheme);
      const EnteredCredentials entered = promptForProxyCredentials(nullptr, mHost, defaultPort);
      if (entered.accepted) {
        request.proxyAuthScheme = chooseProxyAuthScheme(offered).toStdString();
        request.proxyCredentials = {entered.userName.toStdString(), entered.password.toStdString()};
        continue;
      }
    }
    mResponse.append(reply.body.data(), static_cast<int>(reply.body.size()));
    return true;
  }
}

bool CEWWebServiceQuery::readDataFromWebService() {
  int failure = 0;
  bool ok = runAttempt(0, failure);
  if (!ok) {
    // The report carries the transfer's error number, as the format has it.
    recordError(QStringLiteral("WinHttp status error: %1").arg(failure),
                QStringLiteral("CEWWebServiceQuery::readDataFromWebService()"));
    ok = runAttempt(1, failure);
    // A retry that brought a reply leaves nothing to report about the first attempt.
    if (ok && !mResponse.isEmpty()) mErrorRecord.clearError();
  }
  const bool empty = mResponse.isEmpty();
  if (empty) recordProperty(mPath, QStringLiteral("Returned empty information"));
  if (!ok || empty) writeErrorRecord();
  return ok;
}

}  // namespace vesk::enrolwise

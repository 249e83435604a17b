#pragma once
// The base of every web-service client of the wizard library: one HTTP GET of
// one URL, optionally through a named proxy, with a time-out, proxy
// authentication answered by asking the user, one retry, and an error record
// that is appended to the error-report log when the query fails.
//
// A query belongs to the thread that uses it (the UI thread: the credential
// prompt is a dialog). readDataFromWebService() blocks that thread for at most
// about twice the time-out, plus the time the user spends in the prompt.

#include "network/BERErrorRecord.h"

#include <platform/proxy_config.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vesk::enrolwise {

/// The proxy type that sends a query through the named proxy.
inline constexpr int kNamedProxyType = 1;

class CEWWebServiceQuery : public QObject {
  Q_OBJECT

 public:
  ~CEWWebServiceQuery() override = 0;

  /// Stores `url` as the URL text and, when it reads as a valid URL, takes its
  /// host, port, scheme and path from it. An empty text changes nothing.
  virtual void setURL(const QString& url);
  virtual QString url() const { return mUrlText; }
  /// Path, query and fragment of the URL, as given.
  virtual QString path() const { return mPath; }
  virtual void setResponse(const QString& response);
  /// The reply bodies received so far, as UTF-8 text.
  virtual QString response() const { return QString::fromUtf8(mResponse); }
  /// Fetches the URL and appends the reply body to the response (which is not
  /// cleared first). True when a complete reply came. A failure, or an empty
  /// response, appends the error record to the log.
  virtual bool readDataFromWebService();
  /// kNamedProxyType: through the named proxy; any other value: the
  /// system's proxy first, then directly.
  virtual void setProxyType(int type) { mProxyType = type; }
  virtual void setProxyHost(const QString& host) { mProxyHost = host; }
  virtual void setProxyPort(int port) { mProxyPort = port; }
  /// Offered to the named proxy when it asks, before the user is: the
  /// credentials the user's proxy configuration names. Never logged.
  void setProxyCredentials(const platform::ProxyCredentials& credentials) { mProxyCredentials = credentials; }
  /// Milliseconds for one attempt (name look-up, connection, TLS and reply).
  virtual void setTimeout(int milliseconds) { mTimeoutMs = milliseconds; }
  virtual int timeoutMs() const { return mTimeoutMs; }
  virtual void recordProductInfo(const QString& productLine, const QString& major, const QString& minor,
                                 const QString& language);
  /// Records an error of this query's URL.
  virtual void recordError(const QString& errorCode, const QString& errorMessage);
  virtual void recordProperty(const QString& name, const QString& value);
  /// Appends the record to the error-report log and clears its error and property.
  virtual void writeErrorRecord();
  /// Reads the response; the base understands nothing and returns false.
  virtual bool parseResponse();

  /// The reply bodies exactly as received, for parsers that need the bytes.
  QByteArray responseBytes() const { return mResponse; }
  void clearResponse() { mResponse.clear(); }
  /// HTTP status of the last reply; 0 before any reply.
  int status() const { return mStatus; }
  QString host() const { return mHost; }
  int port() const { return mPort; }
  QString scheme() const { return mScheme; }
  const CBERErrorRecord& errorRecord() const { return mErrorRecord; }

  /// The first scheme of Negotiate, NTLM, Passport, Digest that the proxy offers;
  /// else Basic.
  static QString chooseProxyAuthScheme(const QStringList& offered);
  /// "host:port" of the named proxy; an IPv6 address stands in brackets (the
  /// start-up proxy reading gives it with them, a URL without).
  static QString proxyName(const QString& proxyHost, int proxyPort);
  /// True when the URL text asks for TLS: it begins with "https://" in any case.
  static bool isSecureUrlText(const QString& urlText);

 protected:
  CEWWebServiceQuery(int proxyType, const QString& proxyHost, int proxyPort);
  CEWWebServiceQuery();

 private:
  /// One attempt; on failure `failure` is the transfer's error number
  /// (platform::HttpError).
  bool runAttempt(int attempt, int& failure);
  QString requestUrl() const;

  CBERErrorRecord mErrorRecord;
  QUrl mBaseUrl;
  QString mHost;
  int mPort = -1;
  QString mScheme;
  QString mUrlText;
  QString mPath;
  QByteArray mEncodedPath;
  QByteArray mResponse;
  int mStatus = 0;
  QString mProxyHost;
  int mProxyType = -1;
  int mProxyPort = -1;
  platform::ProxyCredentials mProxyCredentials;
  int mTimeoutMs = 4000;
};

}  // namespace vesk::enrolwise

#pragma once
// Endpoints, reply time-out and OAuth client credentials of the account
// service, with the optional override file "veskQ7Services.ini".

#include <QString>

#include <optional>

class SignOnSettings {
 public:
  /// Production defaults, then the override file when there is a trusted one.
  SignOnSettings();

  QString requestEndPoint() const { return requestEndPoint_; }
  QString userAuthURL() const { return userAuthURL_; }
  QString userAccessTokens() const { return userAccessTokens_; }
  QString userAccessAllow() const { return userAccessAllow_; }
  QString restApiUrl() const { return restApiUrl_; }
  int timeOut() const { return timeOutMs_; }  ///< milliseconds
  bool production() const { return production_; }

  // An empty URL sets the current environment's default.
  void setRequestEndPoint(const QString& url);
  void setUserAuthURL(const QString& url);
  void setUserAccessTokens(const QString& url);
  void setUserAccessAllow(const QString& url);
  void setRestApiUrl(const QString& url);
  /// Seconds; see timeOutMilliseconds().
  void setTimeOut(int seconds);
  /// "STAGING" (exactly) selects staging; any other text production.
  void setEnvironment(const QString& environment);

  /// The consumer key of the current environment.
  QString consumerKey() const;
  /// The deciphered consumer secret of the current environment, deciphered on
  /// every call; the fallback secret when it cannot be deciphered.
  QString consumerSecret() const;

  /// The override file's path: "veskQ7Services.ini" in the temporary folder.
  static QString overrideFilePath();

 private:
  void readOverrideFile(const QString& path);
  QString defaultUrl(const char* path) const;

  QString requestEndPoint_;
  QString userAuthURL_;
  QString userAccessTokens_;
  QString userAccessAllow_;
  QString restApiUrl_;
  int timeOutMs_ = 30000;
  bool production_ = true;
};

/// The reply time-out for a `secondstimeOut` value: seconds times 1000; 0, a
/// negative value or one whose milliseconds do not fit an int give 30 000.
int timeOutMilliseconds(long long seconds);

/// Deciphers the hexadecimal text of a consumer secret (Crypto++'s legacy
/// password-based encryption with MAC) under `passPhrase`; nothing when the
/// text is damaged, the pass phrase wrong, the MAC check fails or the secret is empty.
std::optional<QString> decipherConsumerSecret(const QString& hexText, const QString& passPhrase);

/// The current user's system proxy, as host and port text.
class IEProxyConfig {
 public:
  /// True with host and port when the user's proxy configuration names a proxy server.
  bool lookup();
  QString host;
  QString port;
  /// The credentials the configuration names for the proxy (inside a proxy
  /// variable's address, or in the desktop's proxy settings), empty when none.
  /// Never written to a log.
  QString user;
  QString password;
};

/// Splits a proxy server text "host:port" (or "[v6]:port") into host and port;
/// without a port the port text is empty. Nothing when the text names no host.
std::optional<IEProxyConfig> splitProxyServer(const QString& server);

#pragma once
// One blocking HTTP or HTTPS GET.

#include <platform/proxy_config.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::platform {

enum class ProxyMode {
  None,    ///< straight to the server, whatever the environment says
  Named,   ///< through `HttpRequest::proxy`
  System,  ///< through the user's proxy (readProxyConfig(), and its script for this URL)
};

struct HttpRequest {
  std::string url;                   ///< http:// or https://; other schemes fail
  std::vector<std::string> headers;  ///< extra request headers, "Name: value"
  /// Limit for the whole exchange: name look-up, connection, TLS, reply.
  std::chrono::milliseconds timeout{30000};
  ProxyMode proxyMode = ProxyMode::None;
  std::string proxy;  ///< for ProxyMode::Named: "host:port" ("host" means port 80)
  /// Sent to the proxy when it asks; for ProxyMode::System the configuration's own
  /// credentials are used when these are empty. Sent byte for byte, with no decoding;
  /// a user or password holding '%' is sent with Basic authentication only.
  ProxyCredentials proxyCredentials;
  /// The one scheme to answer the proxy with: "Basic", "Digest", "NTLM" or "Negotiate"
  /// (any case). Empty, or a scheme not listed, lets the transfer pick among those offered.
  std::string proxyAuthScheme;
  std::size_t bodyLimit = 16 * 1024 * 1024;  ///< a longer body fails with HttpError::TooLarge
  /// When set, asked while the exchange runs (at least once a second): true ends it
  /// with HttpError::Stopped.
  std::function<bool()> stop;
};

enum class HttpError {
  None,               ///< a complete reply came (of any status other than 407)
  TimedOut,           ///< the time-out passed first, e.g. the server stayed silent
  Unreachable,        ///< name not found, connection refused or no route
  Tls,                ///< TLS failed, including a certificate that does not verify
  ProxyAuthRequired,  ///< the proxy answered 407; see `proxyAuthSchemes`
  CutOff,             ///< the body ended before its announced length or final chunk
  TooLarge,           ///< the body exceeded `bodyLimit`
  Stopped,            ///< `stop` said so
  Other,
};

struct HttpResponse {
  HttpError error = HttpError::Other;
  long status = 0;  ///< HTTP status of the last reply; 0 when none came
  std::vector<std::pair<std::string, std::string>> headers;  ///< of the last reply, in order
  std::string body;                                          ///< every byte of the last reply's body
  /// On 407: the authentication schemes the proxy offers ("Basic", "Digest", "NTLM", "Negotiate", ...).
  std::vector<std::string> proxyAuthSchemes;
  std::string errorText;  ///< a description of a failure, for logs; holds no credentials

  bool ok() const { return error == HttpError::None; }
};

/// Fetches the URL. Certificates are verified against the system's store and TLS
/// below 1.2 is refused; redirects are not followed. Blocks for at most about
/// `timeout` (ProxyMode::System can add the proxy script's evaluation). Thread-safe:
/// any number of threads may fetch at once.
HttpResponse httpGet(const HttpRequest& request);

/// The decision behind `proxyAuthSchemes`: the scheme names in the values of the
/// Proxy-Authenticate headers among `headers` (names compared without regard to case).
std::vector<std::string> offeredProxyAuthSchemes(
    const std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace vesk::platform

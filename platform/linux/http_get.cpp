#include <platform/http_get.h>

#include <platform/proxy_for_url.h>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "text_values.h"

namespace vesk::platform {
namespace {

struct CurlHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

/// What the transfer collects; always the last reply's, since a proxy tunnel or an
/// authentication round brings replies before it.
struct Reception {
  HttpResponse* response;
  std::size_t limit;
  bool tooLarge = false;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* reception = static_cast<Reception*>(context);
  const std::string_view line(data, size * count);
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    reception->response->headers.clear();
    reception->response->body.clear();
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    reception->response->headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                              std::string(trimmed(line.substr(colon + 1))));
  }
  return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* reception = static_cast<Reception*>(context);
  std::string& body = reception->response->body;
  if (body.size() + size * count > reception->limit) {
    reception->tooLarge = true;
    return 0;
  }
  body.append(data, size * count);
  return size * count;
}

int onProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return (*static_cast<const std::function<bool()>*>(stop))() ? 1 : 0;
}

HttpError errorKind(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpError::None;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpError::Unreachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return HttpError::Tls;
    case CURLE_PARTIAL_FILE:
      return HttpError::CutOff;
    default:
      return HttpError::Other;
  }
}

/// "host" gets the port 80 that a proxy without port has everywhere else in the system.
std::string withPort(const std::string& server) {
  const std::size_t closing = server.rfind(']');
  const std::size_t colon = server.rfind(':');
  const bool hasPort = colon != std::string::npos && (closing == std::string::npos || colon > closing);
  return hasPort ? server : server + ":80";
}

struct Route {
  std::string proxy;    ///< empty: direct
  std::string noProxy;  ///< hosts that go direct although a proxy is set
  ProxyCredentials credentials;
};

/// The bypass list in the form the transfer library takes: "*.example.com" -> ".example.com".
std::string noProxyList(const std::vector<std::string>& bypass) {
  std::string list;
  for (std::string host : bypass) {
    if (host.compare(0, 2, "*.") == 0) host.erase(0, 1);
    if (host.empty() || host == "<local>") continue;
    if (!list.empty()) list += ",";
    list += host;
  }
  return list;
}

Route systemRoute(const std::string& url, std::chrono::milliseconds timeout) {
  const ProxyConfig config = readProxyConfig();
  Route route;
  route.credentials = config.credentials;
  if (config.enabled) {
    route.proxy = withPort(config.server);
    route.noProxy = noProxyList(config.bypass);
  } else if (!config.scriptUrl.empty() || config.autoDetect) {
    // A script that cannot be had leaves the way direct, as with no configuration.
    const ProxyChoice choice = proxyForUrl(url, config, timeout);
    if (choice.outcome == ProxyChoice::Outcome::Proxy) route.proxy = withPort(choice.proxies.front());
  }
  return route;
}

unsigned long proxyAuthMask(const std::string& scheme) {
  if (equalsIgnoringCase(scheme, "Basic")) return CURLAUTH_BASIC;
  if (equalsIgnoringCase(scheme, "Digest")) return CURLAUTH_DIGEST;
  if (equalsIgnoringCase(scheme, "NTLM")) return CURLAUTH_NTLM;
  if (equalsIgnoringCase(scheme, "Negotiate")) return CURLAUTH_NEGOTIATE;
  return CURLAUTH_ANY;
}

bool hasPercent(const ProxyCredentials& credentials) {
  return credentials.user.find('%') != std::string::npos ||
         credentials.password.find('%') != std::string::npos;
}

std::string base64(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    unsigned value = static_cast<unsigned char>(bytes[at]) << 16;
    if (at + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    if (at + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[at + 2]);
    encoded += alphabet[(value >> 18) & 63];
    encoded += alphabet[(value >> 12) & 63];
    encoded += at + 1 < bytes.size() ? alphabet[(value >> 6) & 63] : '=';
    encoded += at + 2 < bytes.size() ? alphabet[value & 63] : '=';
  }
  return encoded;
}

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::vector<std::string> offeredProxyAuthSchemes(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  std::vector<std::string> schemes;
  for (const auto& [name, value] : headers) {
    if (!equalsIgnoringCase(name, "Proxy-Authenticate")) continue;
    const std::string_view text = trimmed(value);
    std::string scheme(text.substr(0, text.find_first_of(" \t,")));
    if (!scheme.empty() && std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
      schemes.push_back(std::move(scheme));
    }
  }
  return schemes;
}

HttpResponse httpGet(const HttpRequest& request) {
  initialiseOnce();
  HttpResponse response;
  CurlHandle curl(curl_easy_init());
  if (!curl) {
    response.errorText = "cannot start a transfer";
    return response;
  }
  CURL* h = curl.get();
  char errorBuffer[CURL_ERROR_SIZE] = "";
  Reception reception{&response, request.bodyLimit};

  Route route;
  switch (request.proxyMode) {
    case ProxyMode::None:
      break;
    case ProxyMode::Named:
      route.proxy = withPort(request.proxy);
      break;
    case ProxyMode::System:
      route = systemRoute(request.url, request.timeout);
      break;
  }
  if (!request.proxyCredentials.empty()) route.credentials = request.proxyCredentials;

  std::string proxyAuthorization;
  CurlList proxyHeaders;

  CurlList headers;
  for (const std::string& header : request.headers) {
    curl_slist* extended = curl_slist_append(headers.get(), header.c_str());
    if (!extended) return response;
    headers.release();
    headers.reset(extended);
  }

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &reception);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reception);
  // Set both always: left unset, the library would take the proxy from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, route.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, route.proxy.empty() ? "*" : route.noProxy.c_str());
  if (!route.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!route.credentials.empty()) {
      if (hasPercent(route.credentials)) {
        // The transfer library decodes percent escapes in a proxy user and password,
        // and again on each authentication round; such credentials go as a header of
        // our own, which only Basic can carry.
        proxyAuthorization =
            "Proxy-Authorization: Basic " + base64(route.credentials.user + ":" + route.credentials.password);
        proxyHeaders.reset(curl_slist_append(nullptr, proxyAuthorization.c_str()));
        curl_easy_setopt(h, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
        curl_easy_setopt(h, CURLOPT_PROXYHEADER, proxyHeaders.get());
      } else {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, route.credentials.user.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, route.credentials.password.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(proxyAuthMask(request.proxyAuthScheme)));
      }
    }
  }

  if (request.stop) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &request.stop);
  }

  const CURLcode code = curl_easy_perform(h);
  proxyAuthorization.assign(proxyAuthorization.size(), '\0');
  long connectStatus = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
  if (response.status == 0 && connectStatus != 0 && connectStatus != 200) response.status = connectStatus;

  response.error = errorKind(code);
  if (reception.tooLarge) response.error = HttpError::TooLarge;
  if (code == CURLE_ABORTED_BY_CALLBACK) response.error = HttpError::Stopped;
  if (response.status == 407) {
    response.error = HttpError::ProxyAuthRequired;
    response.proxyAuthSchemes = offeredProxyAuthSchemes(response.headers);
  }
  if (response.error != HttpError::None) {
    response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  return response;
}

}  // namespace vesk::platform

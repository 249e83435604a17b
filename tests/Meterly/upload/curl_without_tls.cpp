// Stands in for a libcurl built without TLS. Preloaded into a host, it answers
// libcurl's version query with a feature list that holds no TLS; everything
// else is the real libcurl.
#include <curl/curl.h>

// The project builds with hidden symbols: this one must be seen.
extern "C" __attribute__((visibility("default"))) curl_version_info_data* curl_version_info(CURLversion) {
  static const char* const kProtocols[] = {"http", nullptr};
  static curl_version_info_data data = [] {
    curl_version_info_data info{};
    info.age = CURLVERSION_NOW;
    info.version = "without TLS";
    info.version_num = LIBCURL_VERSION_NUM;
    info.host = "test";
    info.features = CURL_VERSION_IPV6 | CURL_VERSION_LARGEFILE;
    info.protocols = kProtocols;
    return info;
  }();
  return &data;
}

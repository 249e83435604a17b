#pragma once
// What the system's TLS trusts by default, exactly as libcurl on this system
// trusts it: the certificates of its bundle file and those of its folder of
// certificates named by their subject's hash. The folder is searched first,
// one file per issuer asked for; the bundle, a file of every certificate at
// once whose reading costs several times a whole upload, is read only for an
// issuer the folder does not hold, then kept for the process and read again
// only once the file has changed.

#include <string>

namespace meterly {

/// libcurl's own default locations; empty where it has none.
struct SystemTrustLocations {
  std::string bundle;
  std::string folder;
};

/// The locations of the handle `curl` (a CURL*) as libcurl set them by default.
SystemTrustLocations DefaultTrustLocations(void* curl);

/// Makes the TLS context `sslContext` (an SSL_CTX* of libcurl's
/// CURLOPT_SSL_CTX_FUNCTION) trust what `locations` hold: the folder's
/// certificates, looked up first, then the bundle's, for an issuer the folder
/// does not hold. False when it cannot.
bool AddSystemTrust(void* sslContext, const SystemTrustLocations& locations);

/// How often this process has read a bundle file, for tests and benchmarks.
int BundleReads();

}  // namespace meterly

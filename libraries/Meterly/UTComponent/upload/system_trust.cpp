#include "system_trust.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <platform/file_facts.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace meterly {

namespace {

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, X509Deleter>;

/// The certificates of one bundle file as last read, and what the file was then.
struct ReadBundle {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t modifiedNs = 0;
  std::vector<Certificate> certificates;
};

/// Every bundle read in this process. Never destroyed: a transfer may still
/// verify a certificate while the process ends.
struct BundleCache {
  std::mutex lock;
  std::map<std::string, ReadBundle> bundles;  // guarded by lock
  std::atomic<int> reads{0};
};

BundleCache& cache() {
  static auto* bundles = new BundleCache;
  return *bundles;
}

std::vector<Certificate> readCertificates(const std::string& path) {
  std::vector<Certificate> certificates;
  BIO* file = BIO_new_file(path.c_str(), "r");
  if (!file) return certificates;
  while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr))
    certificates.emplace_back(certificate);
  ERR_clear_error();  // the end of the file reads as an error
  BIO_free(file);
  return certificates;
}

/// The bundle's certificates whose subject is `name`, each with a reference
/// of its own. The bundle is read again when the file has changed.
std::vector<Certificate> bundleCertificates(const std::string& path, const X509_NAME* name) {
  std::vector<Certificate> found;
  BundleCache& bundles = cache();
  std::lock_guard<std::mutex> guard(bundles.lock);
  const std::optional<vesk::platform::FileFacts> facts = vesk::platform::fileFacts(path.c_str());
  if (!facts || !facts->regular) {
    bundles.bundles.erase(path);
    return found;
  }
  auto known = bundles.bundles.find(path);
  if (known == bundles.bundles.end() || known->second.size != facts->size ||
      known->second.modified != facts->modified || known->second.modifiedNs != facts->modifiedNs) {
    ReadBundle read{facts->size, facts->modified, facts->modifiedNs, readCertificates(path)};
    ++bundles.reads;
    known = bundles.bundles.insert_or_assign(path, std::move(read)).first;
  }
  for (const Certificate& certificate : known->second.certificates) {
    if (X509_NAME_cmp(X509_get_subject_name(certificate.get()), name) != 0) continue;
    X509_up_ref(certificate.get());
    found.emplace_back(certificate.get());
  }
  return found;
}

/// The look-up's bundle path, kept with the method's look-up object.
int newLookup(X509_LOOKUP* lookup) {
  X509_LOOKUP_set_method_data(lookup, nullptr);
  return 1;
}

void freeLookup(X509_LOOKUP* lookup) {
  delete static_cast<std::string*>(X509_LOOKUP_get_method_data(lookup));
  X509_LOOKUP_set_method_data(lookup, nullptr);
}

/// Asked for the issuers of `name` that the store and its earlier look-ups
/// (the folder) did not give: the bundle's, added to the store as well.
int bySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* result) {
  const auto* path = static_cast<const std::string*>(X509_LOOKUP_get_method_data(lookup));
  if (type != X509_LU_X509 || !path || !name) return 0;
  std::vector<Certificate> found = bundleCertificates(*path, name);
  if (found.empty()) return 0;
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  for (const Certificate& certificate : found)
    if (store) X509_STORE_add_cert(store, certificate.get());
  return X509_OBJECT_set1_X509(result, found.front().get());
}

X509_LOOKUP_METHOD* bundleMethod() {
  static X509_LOOKUP_METHOD* method = [] {
    X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("system certificate bundle");
    if (made) {
      X509_LOOKUP_meth_set_new_item(made, newLookup);
      X509_LOOKUP_meth_set_free(made, freeLookup);
      X509_LOOKUP_meth_set_get_by_subject(made, bySubject);
    }
    return made;
  }();
  return method;
}

}  // namespace

SystemTrustLocations DefaultTrustLocations(void* curl) {
  SystemTrustLocations locations;
  char* bundle = nullptr;
  char* folder = nullptr;
  if (curl_easy_getinfo(static_cast<CURL*>(curl), CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle)
    locations.bundle = bundle;
  if (curl_easy_getinfo(static_cast<CURL*>(curl), CURLINFO_CAPATH, &folder) == CURLE_OK && folder)
    locations.folder = folder;
  return locations;
}

bool AddSystemTrust(void* sslContext, const SystemTrustLocations& locations) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (!store) return false;
  // The folder's look-up first: libcurl may set up its own only after this
  // (it then finds this one and the folder in it), and a store asks its
  // look-ups in the order they were added.
  if (!locations.folder.empty() && X509_STORE_load_path(store, locations.folder.c_str()) != 1) return false;
  if (locations.bundle.empty()) return true;
  X509_LOOKUP_METHOD* method = bundleMethod();
  if (!method) return false;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, method);
  if (!lookup) return false;
  freeLookup(lookup);
  X509_LOOKUP_set_method_data(lookup, new std::string(locations.bundle));
  return true;
}

int BundleReads() { return cache().reads.load(); }

}  // namespace meterly

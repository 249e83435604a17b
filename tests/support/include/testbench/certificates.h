// Certificates for the bench's TLS servers, issued by the run's authority,
// which the wrapper put in /etc/ssl/certs so every TLS library trusts it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::testbench {

/// A certificate and its private key, both PEM files.
struct ServerCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

class CertificateAuthority {
 public:
  /// The run's authority, from VESK_TEST_CA_CERT and VESK_TEST_CA_KEY.
  /// Throws std::runtime_error outside the wrapper.
  static const CertificateAuthority& run();

  const std::filesystem::path& certificate() const { return certificate_; }
  const std::filesystem::path& key() const { return key_; }

  /// Issues a server certificate for `names` (host names or IP addresses; the
  /// first is also the common name), written under a new folder in TMPDIR.
  /// Blocks for the openssl run; throws std::runtime_error when it fails.
  ServerCertificate issue(const std::vector<std::string>& names) const;

  /// A new authority named `name` that nothing trusts until a test puts its
  /// certificate where a TLS library looks. Blocks for the openssl run.
  static CertificateAuthority create(const std::string& name);

  /// A self-signed certificate for `names` that no one trusts.
  static ServerCertificate selfSigned(const std::vector<std::string>& names);

 private:
  CertificateAuthority(std::filesystem::path certificate, std::filesystem::path key);
  std::filesystem::path certificate_;
  std::filesystem::path key_;
};

}  // namespace vesk::testbench

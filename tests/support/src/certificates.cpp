/*
 * Makes short-lived server certificates and authorities by running the openssl command line tool.
 * Each call writes its key and certificate into a new temporary folder and returns the paths, and
 * a failed command becomes an exception carrying openssl's error text. run() gives the authority
 * named by the environment, whose key issue() uses to sign; selfSigned() needs no authority at
 * all.
 */
#include <testbench/certificates.h>
#include <testbench/environment.h>
#include <testbench/process.h>

#include <cstdlib>
#include <stdexcept>

namespace vesk::testbench {
namespace {

bool isAddress(const std::string& name) {
  return name.find_first_not_of("0123456789.") == std::string::npos || name.find(':') != std::string::npos;
}

std::string subjectAltNames(const std::vector<std::string>& names) {
  std::string text = "subjectAltName=";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ",";
    text += (isAddress(names[i]) ? "IP:" : "DNS:") + names[i];
  }
  return text;
}

void openssl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "openssl");
  auto result = runProgram(arguments);
  // After the insert above, arguments[1] is the openssl subcommand, such as "req".
  if (!result.succeeded()) throw std::runtime_error("openssl " + arguments[1] + " failed: " + result.err);
}

// Creates the folder but neither file; openssl writes both later.
ServerCertificate paths(const std::string& prefix) {
  auto folder = TestHome::makeTempDir(prefix);
  return {folder / "server.pem", folder / "server.key"};
}

}  // namespace

CertificateAuthority::CertificateAuthority(std::filesystem::path certificate, std::filesystem::path key)
    : certificate_(std::move(certificate)), key_(std::move(key)) {}

const CertificateAuthority& CertificateAuthority::run() {
  // The environment is read on the first call and the result is kept for the whole process. If the
  // initializer throws, the object stays uninitialized and the next call tries again.
  static const CertificateAuthority authority = [] {
    const char* certificate = std::getenv("VESK_TEST_CA_CERT");
    const char* key = std::getenv("VESK_TEST_CA_KEY");
    if (certificate == nullptr || key == nullptr) {
      throw std::runtime_error("no test authority: run the test through tests/support/isolate");
    }
    return CertificateAuthority(certificate, key);
  }();
  return authority;
}

ServerCertificate CertificateAuthority::issue(const std::vector<std::string>& names) const {
  if (names.empty()) throw std::invalid_argument("issue: no names");
  auto out = paths("issued");
  const auto request = out.certificate.parent_path() / "server.csr";
  const auto extensions = out.certificate.parent_path() / "extensions.cnf";
  writeFile(extensions, subjectAltNames(names) +
                            "\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,"
                            "keyEncipherment\nextendedKeyUsage=serverAuth\n");
  // Signing takes two steps: this one makes the key and an unsigned request, the next turns the
  // request into a certificate under the authority's key.
  openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
           out.key.string(), "-out", request.string(), "-subj", "/CN=" + names.front()});
  // The extensions come from the file written above, since the request itself carries no names
  // besides the CN. The serial file lives in this call's own folder, so nothing is written beside
  // the authority's certificate.
  openssl({"x509", "-req", "-in", request.string(), "-CA", certificate_.string(), "-CAkey", key_.string(),
           "-CAcreateserial", "-CAserial", (out.certificate.parent_path() / "serial").string(), "-days", "2",
           "-extfile", extensions.string(), "-out", out.certificate.string()});
  return out;
}

// CA:TRUE and keyCertSign are what let clients accept certificates signed by this key. Nothing
// here adds the new authority to a trust store.
CertificateAuthority CertificateAuthority::create(const std::string& name) {
  auto out = paths("authority");
  openssl({"req",
           "-x509",
           "-new",
           "-newkey",
           "ec",
           "-pkeyopt",
           "ec_paramgen_curve:prime256v1",
           "-nodes",
           "-keyout",
           out.key.string(),
           "-out",
           out.certificate.string(),
           "-days",
           "2",
           "-subj",
           "/CN=" + name,
           "-addext",
           "basicConstraints=critical,CA:TRUE",
           "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"});
  return CertificateAuthority(out.certificate, out.key);
}

// The names are as valid as those from issue(), so a client that refuses this certificate does so
// over its issuer.
ServerCertificate CertificateAuthority::selfSigned(const std::vector<std::string>& names) {
  if (names.empty()) throw std::invalid_argument("selfSigned: no names");
  auto out = paths("self-signed");
  openssl({"req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-keyout", out.key.string(), "-out", out.certificate.string(), "-days", "2", "-subj",
           "/CN=" + names.front(), "-addext", subjectAltNames(names)});
  return out;
}

}  // namespace vesk::testbench

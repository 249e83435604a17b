// Qt, with the project's TLS default, trusts the run's authority through the
// certificates the wrapper mounted, and checks names for real.
#include <qtls/defaultssl.h>
#include <testbench/testbench.h>

#include <QCoreApplication>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace vesk::testbench {
namespace {

// Blocks without a running event loop. False covers a refused certificate, a failed connection and
// the ten second limit alike.
bool handshakeSucceeds(const QString& host, unsigned short port) {
  QSslSocket socket;
  socket.connectToHostEncrypted(host, port);
  return socket.waitForEncrypted(10000);
}

TEST(QtTrust, IssuedCertificateIsTrustedAndSelfSignedIsNot) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  int argc = 1;
  char name[] = "qt_trust_test";
  char* argv[] = {name, nullptr};
  // QCoreApplication refers to argc and argv for its whole life, so these locals are declared
  // before it and outlive it.
  QCoreApplication application(argc, argv);
  qtls::configureDefaultSsl(qtls::DebugLines::Silent);
  auto trusted = ScriptedHttpServer::https({"accounts.vesk.test"});
  EXPECT_TRUE(handshakeSucceeds("accounts.vesk.test", trusted->port()));
  // Server and certificate are the same as above; just the requested name differs.
  EXPECT_FALSE(handshakeSucceeds("directory.vesk.test", trusted->port())) << "the name was not checked";

  ScriptedHttpServer::Options options;
  options.transport = ScriptedHttpServer::Transport::Https;
  options.certificate = CertificateAuthority::selfSigned({"accounts.vesk.test"});
  ScriptedHttpServer untrusted(options);
  // Here the name matches the certificate, which leaves the unknown issuer as the reason for
  // refusal.
  EXPECT_FALSE(handshakeSucceeds("accounts.vesk.test", untrusted.port()));
}

}  // namespace
}  // namespace vesk::testbench

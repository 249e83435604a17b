/*
 * Checks configureDefaultSsl against Qt's default SSL configuration, which the whole process
 * shares. The fixture saves that configuration and restores it after each test, and meanwhile a
 * message handler gathers Qt's log lines in one global list. Tests set a starting protocol, make
 * the call, then read back the configuration, the gathered lines or both.
 */
#include <qtls/defaultssl.h>

#include <QSslConfiguration>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry a fixture's
// state.
QStringList gDebugLines;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) { gDebugLines << message; }

class DefaultSslTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = QSslConfiguration::defaultConfiguration();
    gDebugLines.clear();
    previous_ = qInstallMessageHandler(collect);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    QSslConfiguration::setDefaultConfiguration(saved_);
  }
  static void setDefaultProtocol(QSsl::SslProtocol protocol) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(protocol);
    QSslConfiguration::setDefaultConfiguration(configuration);
  }
  static int updatedLines() { return gDebugLines.filter(QStringLiteral("Updated:")).size(); }

 private:
  QSslConfiguration saved_;
  QtMessageHandler previous_ = nullptr;
};

// Covers the tests that name deprecated protocol values such as SslV3, so the matching pop has to
// stay below the last of them.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
TEST_F(DefaultSslTest, WeakProtocolsBecomeSecureProtocols) {
  for (QSsl::SslProtocol weak : {QSsl::SslV3, QSsl::SslV2, QSsl::UnknownProtocol}) {
    setDefaultProtocol(weak);
    vesk::qtls::configureDefaultSsl();
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().protocol(), QSsl::SecureProtocols) << weak;
  }
}

TEST_F(DefaultSslTest, AcceptableProtocolsAndVerifyModeStayAsTheyAre) {
  for (QSsl::SslProtocol kept : {QSsl::TlsV1_0, QSsl::TlsV1_2, QSsl::AnyProtocol, QSsl::TlsV1_3OrLater}) {
    setDefaultProtocol(kept);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    QSslConfiguration::setDefaultConfiguration(configuration);
    vesk::qtls::configureDefaultSsl();
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().protocol(), kept);
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().peerVerifyMode(), QSslSocket::QueryPeer);
  }
  // Lines are cleared only in SetUp, so this zero covers all four rounds of the loop.
  EXPECT_EQ(updatedLines(), 0);
}

TEST_F(DefaultSslTest, SecondCallChangesNothingAndReportsOnce) {
  setDefaultProtocol(QSsl::SslV3);
  vesk::qtls::configureDefaultSsl();
  vesk::qtls::configureDefaultSsl();
  EXPECT_EQ(updatedLines(), 2);  // protocol and verify mode, once
  // Each call reports the current protocol, so two lines show that the second call ran and still
  // updated nothing.
  EXPECT_EQ(gDebugLines.filter(QStringLiteral("Current: Protocol: ")).size(), 2);
  EXPECT_TRUE(gDebugLines.contains(QStringLiteral("Updated: Protocol: %1").arg(int(QSsl::SecureProtocols))));
}

TEST_F(DefaultSslTest, SilentModeWritesNothingButAppliesTheSameRule) {
  setDefaultProtocol(QSsl::SslV3);
  vesk::qtls::configureDefaultSsl(vesk::qtls::DebugLines::Silent);
  EXPECT_EQ(QSslConfiguration::defaultConfiguration().protocol(), QSsl::SecureProtocols);
  EXPECT_TRUE(gDebugLines.isEmpty());
}
QT_WARNING_POP

}  // namespace

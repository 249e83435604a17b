// Endpoint settings, the override file and its trust, the enciphered consumer
// secret and the proxy text.

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <testbench/environment.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "SignOnSettings.h"
#include "enciphered_secret.h"

namespace {

namespace fs = std::filesystem;

using q7test::encipher;

// Asks SignOnSettings for the path, so the tests write the same file that the settings read.
fs::path iniPath() { return QFile::encodeName(SignOnSettings::overrideFilePath()).toStdString(); }

// Adds the group header itself, so callers pass just the key lines. The default mode lets nobody
// but the owner write, because a file with wider write access would be ignored.
void writeIni(const std::string& lines, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
  vesk::testbench::writeFile(iniPath(), "[VeskQt_Sorrel]\n" + lines);
  // Set after writing, so the mode does not depend on the process's umask.
  fs::permissions(iniPath(), mode);
  // Qt keeps a file's settings while its size and time stamp stay the same; two
  // writes within one tick of the file system's clock would look unchanged.
  static auto stamp = fs::file_time_type::clock::now();
  // The stamp runs ahead of the real clock: the third write of a quick run is dated three seconds
  // after the first call.
  stamp += std::chrono::seconds(1);
  fs::last_write_time(iniPath(), stamp);
}

// Gives each test the same two hosts and removes the override file afterwards, so that no test
// starts with values from the one before.
class SignOnSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VESK_ACCOUNT_SERVICE_URL", "https://accounts.vesk.test", 1);
    // This address ends in a slash and the production one does not. The expected URLs have a
    // single slash after the host in both cases, so joining has to cope with either form.
    setenv("VESK_ACCOUNT_SERVICE_URL_STAGING", "https://staging.vesk.test:8443/", 1);
  }
  // Removing a file that does not exist is no error, so tests that write none can share this.
  void TearDown() override { fs::remove(iniPath()); }
};

TEST_F(SignOnSettingsTest, DefaultsArePathsOnTheProductionHost) {
  SignOnSettings settings;
  EXPECT_TRUE(settings.production());
  EXPECT_EQ(settings.requestEndPoint().toStdString(), "https://accounts.vesk.test/OAuth/RequestToken");
  EXPECT_EQ(settings.userAuthURL().toStdString(), "https://accounts.vesk.test/OAuth/Authorize");
  EXPECT_EQ(settings.userAccessTokens().toStdString(), "https://accounts.vesk.test/OAuth/AccessToken");
  EXPECT_EQ(settings.userAccessAllow().toStdString(), "https://accounts.vesk.test/OAuth/Allow");
  EXPECT_EQ(settings.restApiUrl().toStdString(), "https://accounts.vesk.test/api/accounts/v1/user/");
  EXPECT_EQ(settings.timeOut(), 30000);
}

// The environment name is compared with its case, so "staging" leaves production selected. An
// empty value counts as not set and falls back to the chosen environment's default, as userAuthURL
// does in the fourth row. Qt's reader splits an unquoted value at commas, so "scope=a,b" has to be
// put together again. A time-out that is zero, negative, too large or not a number gives 30000.
TEST_F(SignOnSettingsTest, OverrideFileSelectsEnvironmentAndSingleValues) {
  const struct {
    const char* lines;
    const char* requestEndPoint;
    const char* userAuthURL;
    int timeOut;
  } cases[] = {
      {"environment=STAGING\n", "https://staging.vesk.test:8443/OAuth/RequestToken",
       "https://staging.vesk.test:8443/OAuth/Authorize", 30000},
      {"environment=staging\n", "https://accounts.vesk.test/OAuth/RequestToken",
       "https://accounts.vesk.test/OAuth/Authorize", 30000},
      {"requestEndPoint=https://other.vesk.test/rt\nsecondstimeOut=5\n", "https://other.vesk.test/rt",
       "https://accounts.vesk.test/OAuth/Authorize", 5000},
      {"environment=STAGING\nuserAuthURL=\nsecondstimeOut=0\n",
       "https://staging.vesk.test:8443/OAuth/RequestToken", "https://staging.vesk.test:8443/OAuth/Authorize",
       30000},
      {"userAuthURL=https://other.vesk.test/auth?scope=a,b\n",
       "https://accounts.vesk.test/OAuth/RequestToken", "https://other.vesk.test/auth?scope=a,b", 30000},
      {"secondstimeOut=abc\n", "https://accounts.vesk.test/OAuth/RequestToken",
       "https://accounts.vesk.test/OAuth/Authorize", 30000},
      {"secondstimeOut=-4\n", "https://accounts.vesk.test/OAuth/RequestToken",
       "https://accounts.vesk.test/OAuth/Authorize", 30000},
      {"secondstimeOut=99999999999\n", "https://accounts.vesk.test/OAuth/RequestToken",
       "https://accounts.vesk.test/OAuth/Authorize", 30000},
  };
  for (const auto& c : cases) {
    writeIni(c.lines);
    // Built anew after each write, so a row cannot be answered with values that an earlier object
    // had read.
    SignOnSettings settings;
    EXPECT_EQ(settings.requestEndPoint().toStdString(), c.requestEndPoint) << c.lines;
    EXPECT_EQ(settings.userAuthURL().toStdString(), c.userAuthURL) << c.lines;
    EXPECT_EQ(settings.timeOut(), c.timeOut) << c.lines;
  }
}

// Qt's settings reader turns "@Variant(...)" into the type it names, and this
// damaged one crashes it; such a file is no override and is passed over whole.
TEST_F(SignOnSettingsTest, OverrideFileHoldingAStoredVariantIsIgnored) {
  // The first line would be valid by itself. That its value is not used either shows that the
  // whole file is dropped, not just the damaged line. The raw string keeps the backslashes as
  // typed.
  writeIni(R"(requestEndPoint=https://other.vesk.test/rt
secondstimeOut=@Variant(\0\0\0G\x7f\xff\xff\xff)
)");
  SignOnSettings settings;
  EXPECT_EQ(settings.requestEndPoint().toStdString(), "https://accounts.vesk.test/OAuth/RequestToken");
  EXPECT_EQ(settings.timeOut(), 30000);
}

// The temporary folder is shared: a file that someone else could have written
// must not steer the sign-in elsewhere.
TEST_F(SignOnSettingsTest, OverrideFileIsIgnoredUnlessTrusted) {
  writeIni("requestEndPoint=https://planted.vesk.test/rt\n",
           fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write | fs::perms::others_read);
  EXPECT_EQ(SignOnSettings().requestEndPoint().toStdString(),
            "https://accounts.vesk.test/OAuth/RequestToken");

  // Write access for the group alone is enough to have the file refused.
  writeIni("requestEndPoint=https://planted.vesk.test/rt\n",
           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  EXPECT_EQ(SignOnSettings().requestEndPoint().toStdString(),
            "https://accounts.vesk.test/OAuth/RequestToken");

  // The target has the strict mode a good file has, so the link itself is the only thing left that
  // can cause the refusal.
  const fs::path target = vesk::testbench::TestHome::makeTempDir("ini") / "real.ini";
  vesk::testbench::writeFile(target, "[VeskQt_Sorrel]\nrequestEndPoint=https://planted.vesk.test/rt\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // The file of the previous step has to go first, because create_symlink fails when the path
  // exists.
  fs::remove(iniPath());
  fs::create_symlink(target, iniPath());
  EXPECT_EQ(SignOnSettings().requestEndPoint().toStdString(),
            "https://accounts.vesk.test/OAuth/RequestToken");

  // Without this the next write would go through the link into its target, and the path would
  // still be a link.
  fs::remove(iniPath());
  writeIni("requestEndPoint=https://trusted.vesk.test/rt\n");
  // The counter-check: if the override file were never read at all, the refusals above would pass
  // just the same.
  EXPECT_EQ(SignOnSettings().requestEndPoint().toStdString(), "https://trusted.vesk.test/rt");
}

// The upper bound is what an int can hold in milliseconds: 2147483 seconds give 2147483000, just
// below the maximum of 2147483647. One second more would exceed it and gets the default instead.
TEST(TimeOut, SecondsBecomeMillisecondsWithinBounds) {
  const struct {
    long long seconds;
    int ms;
  } cases[] = {{5, 5000}, {0, 30000}, {-1, 30000}, {2147483, 2147483000}, {2147484, 30000}};
  for (const auto& c : cases) EXPECT_EQ(timeOutMilliseconds(c.seconds), c.ms) << c.seconds;
}

TEST(ConsumerSecret, DeciphersWhatTheDeployerEnciphered) {
  const std::string secret = "3f1c9a70-55e2-4b8d-a1f0-7e6d5c4b3a29";  // 36 characters
  const std::string phrase = "a test pass phrase that is 57 characters long, for tests.";
  ASSERT_EQ(phrase.size(), 57u);
  const std::string hex = encipher(secret, phrase);
  // 160 digits stand for 80 bytes: the 36 of the secret and what the encryptor adds, including the
  // code that reveals changes.
  EXPECT_EQ(hex.size(), 160u);
  EXPECT_EQ(decipherConsumerSecret(QString::fromStdString(hex), QString::fromStdString(phrase)),
            QString::fromStdString(secret));

  std::string damaged = hex;
  // Changes one digit and makes sure it really differs, whatever stood there. The result is still
  // valid hexadecimal, so only the check on the content can notice it.
  damaged[100] = damaged[100] == 'A' ? 'B' : 'A';
  // A wrong phrase, a changed digit, a text cut to 20 bytes, an empty text and one that is not
  // hexadecimal. Each has to give no value, not a garbled secret.
  const struct {
    std::string hex;
    std::string phrase;
  } failures[] = {
      {hex, phrase + "x"}, {damaged, phrase}, {hex.substr(0, 40), phrase}, {"", phrase}, {"zz", phrase}};
  for (const auto& f : failures) {
    EXPECT_FALSE(decipherConsumerSecret(QString::fromStdString(f.hex), QString::fromStdString(f.phrase)))
        << f.hex.size();
  }
}

TEST(ConsumerSecret, FallbackServesWhenTheSecretCannotBeDeciphered) {
  // Valid hexadecimal, but two bytes are far too short for an enciphered secret. The variables set
  // here stay set for tests that run later in the process.
  setenv("VESK_CONSUMER_SECRET", "00FF", 1);
  setenv("VESK_PASS_PHRASE", "phrase", 1);
  setenv("VESK_FALLBACK_SECRET", "123-456-789-012", 1);
  EXPECT_EQ(SignOnSettings().consumerSecret().toStdString(), "123-456-789-012");
  // The fallback is still set here, so this also shows that a secret which can be deciphered takes
  // precedence.
  setenv("VESK_CONSUMER_SECRET", encipher("the-secret", "phrase").c_str(), 1);
  EXPECT_EQ(SignOnSettings().consumerSecret().toStdString(), "the-secret");
}

// The port may be missing and is then empty. Square brackets enclose an IPv6 address, whose own
// colons must not be taken for the port's, and they are removed from the host. An unclosed bracket
// or an empty host gives no result, and in "a:1:2" the port ends at the second colon.
TEST(ProxyText, HostAndPort) {
  const struct {
    const char* server;
    bool found;
    const char* host;
    const char* port;
  } cases[] = {
      {"proxy.vesk.test:8080", true, "proxy.vesk.test", "8080"},
      {"proxy.vesk.test", true, "proxy.vesk.test", ""},
      {"[fd00::1]:3128", true, "fd00::1", "3128"},
      {"[fd00::1", false, "", ""},
      {":8080", false, "", ""},
      {"a:1:2", true, "a", "1"},
  };
  for (const auto& c : cases) {
    const auto split = splitProxyServer(c.server);
    ASSERT_EQ(split.has_value(), c.found) << c.server;
    // Rows that expect no result have no host or port to compare.
    if (!split) continue;
    EXPECT_EQ(split->host.toStdString(), c.host) << c.server;
    EXPECT_EQ(split->port.toStdString(), c.port) << c.server;
  }
}

}  // namespace

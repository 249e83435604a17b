// Service-URI discovery against the service directory stand-in, over HTTP and
// HTTPS, directly and through a proxy that asks for credentials: what is asked,
// what is cached, when the cache is used, and what each failure leaves behind.
#include "network/EWURIDiscoveryWebService.h"
#include "network_test_support.h"

#include <testbench/testbench.h>

#include <QDir>
#include <QDomDocument>
#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace vesk::enrolwise {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace nettest;

class UriDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_ISOLATED_NETWORK();
    folder_ = makeSystemSettingsFolder();
  }
  // Tests that make the folder or its cache read-only give them back to the
  // next test of the process writable.
  void TearDown() override {
    std::error_code ignored;
    for (const fs::path& path : {folder_, cacheFile()})
      fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  void useDirectory(const DirectoryServer& server) {
    qputenv("VESK_DIRECTORY_URL", QByteArray::fromStdString(server.baseUrl()));
  }
  fs::path cacheFile() const { return folder_ / "EWURLData.ini"; }
  std::string cacheBytes() const { return fs::exists(cacheFile()) ? testbench::readFile(cacheFile()) : ""; }
  QVariant cached(const QString& key) const {
    QSettings settings(QString::fromStdString(cacheFile().string()), QSettings::IniFormat);
    return settings.value(QStringLiteral("URL Info/") + key);
  }
  int reports() const {
    return fileText(folder_ / "EWBERReport.log").count(QStringLiteral("<ber:BERReport>"));
  }
  /// A cache whose check time has passed, with a time-out of that many seconds.
  void writeExpiredCache(int timeoutSeconds = 1) {
    testbench::writeFile(cacheFile(),
                         "[URL%20Info]\nenrolurl_v1=https://old.vesk.test/enrol\nurlcheckdays_v1=30\n"
                         "urlnextcheckdate_v1=1000\ntimeout=" +
                             std::to_string(timeoutSeconds) + "\n");
  }
  /// A cache without URLs whose time-out a loaded machine does not exceed,
  /// for the queries that are to succeed.
  void writeEmptyCache() { testbench::writeFile(cacheFile(), "[URL%20Info]\ntimeout=60\n"); }
  fs::path folder_;
};

TEST_F(UriDiscovery, AnswersZeroAndCachesTheUrlsOverHttpAndHttps) {
  for (const bool https : {false, true}) {
    writeEmptyCache();
    DirectoryServer::Options options;
    options.https = https;
    DirectoryServer server(options);
    useDirectory(server);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(refreshServiceURIs(), 0) << "https " << https;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_THAT(server.requests()[0], HasSubstr("\"path\": \"/uri/resolve\""));
    EXPECT_THAT(server.requests()[0],
                HasSubstr("\"query\": \"ids=ENROL_SERVER_V1&redirect=false&version=1\""));
    EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
              QStringLiteral("https://enrol.vesk.test/enrol"));
    // The default query names only the required services.
    EXPECT_FALSE(cached(QStringLiteral("errorlogurl_v1")).isValid());
    EXPECT_EQ(cached(QStringLiteral("urlcheckdays_v1")).toInt(), 30);
    const qint64 next = cached(QStringLiteral("urlnextcheckdate_v1")).toLongLong();
    EXPECT_GE(next, before + 30 * 86400);
    EXPECT_LE(next, QDateTime::currentSecsSinceEpoch() + 30 * 86400);
  }
  EXPECT_EQ(reports(), 0);
}

TEST_F(UriDiscovery, AFreshCacheAsksNothingAndAnExpiredOneAsksAgain) {
  DirectoryServer server;
  useDirectory(server);
  writeEmptyCache();
  ASSERT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(server.requests().size(), 1u);
  writeExpiredCache(60);
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
            QStringLiteral("https://enrol.vesk.test/enrol"));
}

TEST_F(UriDiscovery, EveryFailureAnswersOneWithAReportAndLeavesTheCacheAlone) {
  struct Case {
    const char* what;
    const char* mode;
    bool untrusted;
    bool refused;
  };
  const Case cases[] = {
      {"a silent server", "silent", false, false},
      {"a refused connection", "ok", false, true},
      {"an untrusted certificate", "ok", true, false},
      {"an empty reply", "empty", false, false},
      {"a reply that is no XML", "not-xml", false, false},
      {"a reply without the services", "missing", false, false},
      {"a cut-off reply", "cut-off", false, false},
      {"a reply nested 100,000 deep", "deep", false, false},
      {"a reply with one element of 200,000 attributes", "wide", false, false},
      {"a reply of 300,000 elements", "many", false, false},
      {"a server error page", "error", false, false},
  };
  for (const Case& c : cases) {
    DirectoryServer::Options options;
    options.mode = c.mode;
    options.untrusted = c.untrusted;
    DirectoryServer server(options);
    testbench::RefusingPort closed;
    if (c.refused) {
      qputenv("VESK_DIRECTORY_URL",
              QByteArray("http://directory.vesk.test:") + QByteArray::number(closed.port()));
    } else {
      useDirectory(server);
    }
    writeExpiredCache();
    const std::string before = cacheBytes();
    const int reportsBefore = reports();
    EXPECT_EQ(refreshServiceURIs(), 1) << c.what;
    EXPECT_EQ(cacheBytes(), before) << c.what;
    EXPECT_GT(reports(), reportsBefore) << c.what;
  }
  QDomDocument document;
  EXPECT_TRUE(document.setContent(fileText(folder_ / "EWBERReport.log"))) << "the log stays well-formed";
}

// Qt's settings reader would deserialise the value, and crash on this one;
// the library never writes such a value, so the file is a broken cache.
TEST_F(UriDiscovery, AStoredVariantInTheCacheIsABrokenCacheReadAsNoneAndReplaced) {
  DirectoryServer server;
  useDirectory(server);
  // Fresh but for the damaged line: the whole file is no answer.
  const std::string fresh = std::to_string(QDateTime::currentSecsSinceEpoch() + 10 * 86400);
  testbench::writeFile(cacheFile(),
                       "[URL%20Info]\nenrolurl_v1=https://old.vesk.test/enrol\nurlcheckdays_v1=30\n"
                       "urlnextcheckdate_v1=" +
                           fresh + "\ntimeout=@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)\n");
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(server.requests().size(), 1u) << "a broken cache answers nothing";
  EXPECT_EQ(cacheBytes().find("@Variant"), std::string::npos) << cacheBytes();
  EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
            QStringLiteral("https://enrol.vesk.test/enrol"));
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(server.requests().size(), 1u) << "the replaced cache is fresh";
}

TEST_F(UriDiscovery, AReplyThatCannotBeStoredDoesNotCount) {
  DirectoryServer server;
  useDirectory(server);
  writeEmptyCache();
  const std::string before = cacheBytes();
  testbench::makeReadOnly(cacheFile());
  testbench::makeReadOnly(folder_);
  EXPECT_EQ(refreshServiceURIs(), 1);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(cacheBytes(), before);
}

TEST_F(UriDiscovery, AUrlOutsideAsciiSurvivesTheDirectorysOwnEncoding) {
  DirectoryServer::Options options;
  options.encoding = "ISO-8859-1";
  options.services = {"ENROL_SERVER_V1=https://m\u00fcnchen.vesk.test/enrol"};
  DirectoryServer server(options);
  useDirectory(server);
  writeEmptyCache();
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
            QString::fromUtf8("https://münchen.vesk.test/enrol"));
}

TEST_F(UriDiscovery, DaysBeyond32BitSecondsAreClampedAndZeroDaysExpireAtOnce) {
  struct Case {
    int days;
    bool freshAfterwards;
  };
  for (const Case c : {Case{40000, true}, Case{0, false}}) {
    writeEmptyCache();
    DirectoryServer::Options options;
    options.days = c.days;
    DirectoryServer server(options);
    useDirectory(server);
    ASSERT_EQ(refreshServiceURIs(), 0);
    if (c.days > 30000) {
      EXPECT_EQ(cached(QStringLiteral("urlnextcheckdate_v1")).toString(), QStringLiteral("4294967295"));
    }
    // Within the same second an entry of zero days is still fresh; wait for the next.
    const qint64 written = QDateTime::currentSecsSinceEpoch();
    testbench::waitUntil([&] { return QDateTime::currentSecsSinceEpoch() > written; },
                         testbench::Milliseconds(10000));
    CEWURIDiscoveryWebService discovery;
    EXPECT_EQ(!discovery.isCacheExpired(), c.freshAfterwards) << c.days;
  }
}

TEST_F(UriDiscovery, TheFilesTimeoutIsInSecondsAndZeroOrNoneMeansFourSeconds) {
  struct Case {
    const char* line;
    int timeoutMs;
  };
  for (const Case c : {Case{"timeout=10\n", 10000}, Case{"timeout=0\n", 4000}, Case{"", 4000}}) {
    testbench::writeFile(cacheFile(), std::string("[URL%20Info]\n") + c.line);
    EXPECT_EQ(CEWURIDiscoveryWebService().timeoutMs(), c.timeoutMs) << c.line;
  }
}

TEST_F(UriDiscovery, TheReportServerIsStoredOnlyWithAUrl) {
  for (const char* reportUrl : {"https://ber.vesk.test/report", ""}) {
    DirectoryServer::Options options;
    options.services = {"ENROL_SERVER_V1=https://enrol.vesk.test/enrol",
                        std::string("BER_SERVER_V1=") + reportUrl};
    DirectoryServer server(options);
    // The file's own directory URL asks for the report server too.
    testbench::writeFile(cacheFile(), "[URL%20Info]\ntimeout=60\nURIDirectory_URL=" + server.baseUrl() +
                                          "/uri/resolve?ids=ENROL_SERVER_V1~BER_SERVER_V1\n");
    EXPECT_EQ(refreshServiceURIs(), 0) << reportUrl;
    EXPECT_EQ(cached(QStringLiteral("errorlogurl_v1")).toString().toStdString(), reportUrl);
    EXPECT_EQ(cached(QStringLiteral("errorlogurl_v1")).isValid(), *reportUrl != 0) << reportUrl;
  }
}

TEST_F(UriDiscovery, ACustomFolderHoldsTheCacheWhenItExists) {
  DirectoryServer server;
  useDirectory(server);
  const fs::path custom = testbench::TestHome::makeTempDir("custom");
  const QString customText = QString::fromStdString(custom.string());
  EXPECT_EQ(CEWURIDiscoveryWebService(customText).settingsFolder(), customText + QLatin1Char('/'));
  EXPECT_EQ(CEWURIDiscoveryWebService(customText + QLatin1Char('/')).settingsFolder(),
            customText + QLatin1Char('/'));
  testbench::writeFile(custom / "EWURLData.ini", "[URL%20Info]\ntimeout=60\n");
  EXPECT_EQ(refreshServiceURIs(customText), 0);
  QSettings inCustom(QString::fromStdString((custom / "EWURLData.ini").string()), QSettings::IniFormat);
  EXPECT_EQ(inCustom.value(QStringLiteral("URL Info/enrolurl_v1")).toString(),
            QStringLiteral("https://enrol.vesk.test/enrol"));
  EXPECT_FALSE(fs::exists(cacheFile()));

  // A folder that does not exist leaves the default one.
  writeEmptyCache();
  EXPECT_EQ(refreshServiceURIs(customText + QStringLiteral("/missing")), 0);
  EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
            QStringLiteral("https://enrol.vesk.test/enrol"));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(UriDiscovery, AnOverrideFileOthersCouldWriteIsNotFollowed) {
  // Without the system folder the file is looked for in the current folder.
  fs::remove_all(folder_);
  const fs::path current = testbench::TestHome::makeTempDir("cwd");
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(current.string())));
  DirectoryServer real;
  DirectoryServer rogue;
  useDirectory(real);
  const fs::path planted = current / "EWURLData.ini";
  testbench::writeFile(planted, "[URL%20Info]\ntimeout=60\nURIDirectory_URL=" + rogue.baseUrl() +
                                    "/uri/resolve?ids=ENROL_SERVER_V1\n");
  fs::permissions(planted, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write |
                               fs::perms::others_read | fs::perms::group_read | fs::perms::group_write);
  EXPECT_EQ(refreshServiceURIs(), 1) << "the reply cannot be stored in a file others may change";
  EXPECT_EQ(rogue.requests().size(), 0u);
  EXPECT_EQ(real.requests().size(), 1u);

  fs::permissions(planted, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(rogue.requests().size(), 1u) << "the user's own file may name another directory";
}

TEST_F(UriDiscovery, AnOverrideWithACommaIsTakenWhole) {
  DirectoryServer real;
  DirectoryServer other;
  useDirectory(real);
  testbench::writeFile(cacheFile(), "[URL%20Info]\ntimeout=60\nURIDirectory_URL=" + other.baseUrl() +
                                        "/uri/resolve?ids=ENROL_SERVER_V1&x=1,2\n");
  EXPECT_EQ(refreshServiceURIs(), 0);
  EXPECT_EQ(real.requests().size(), 0u);
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_THAT(other.requests()[0], HasSubstr("x=1,2"));
}

TEST_F(UriDiscovery, ThroughTheSystemProxyWithCredentialsTypedIntoThePrompt) {
  for (const bool https : {false, true}) {
    writeEmptyCache();
    DirectoryServer::Options options;
    options.https = https;
    DirectoryServer server(options);
    testbench::AuthProxy proxy("carol", "s3cret");
    testbench::ChildProcess::Options child;
    child.pipeStdout = true;
    child.environment = {{"http_proxy", proxy.url()},
                         {"https_proxy", proxy.url()},
                         {"VESK_DIRECTORY_URL", server.baseUrl()},
                         {"VESK_TEST_PROMPT_ANSWER", "carol:s3cret"}};
    testbench::ChildProcess probe({VESK_NETWORK_PROBE, "discover"}, child);
    const auto prompt = probe.readLine(testbench::Milliseconds(60000));
    ASSERT_TRUE(prompt) << "https " << https;
    EXPECT_EQ(*prompt, "prompt Connect to directory.vesk.test:" + std::string(https ? "443" : "80"));
    EXPECT_EQ(probe.readLine(testbench::Milliseconds(60000)).value_or(""), "result 0");
    EXPECT_EQ(probe.wait(testbench::Milliseconds(60000)), 0);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
              QStringLiteral("https://enrol.vesk.test/enrol"));
    EXPECT_THAT(proxy.log(), HasSubstr("directory.vesk.test"));
  }
}

TEST_F(UriDiscovery, UnderAnyUmaskTheCacheIsKeptAndAnsweredFrom) {
  DirectoryServer server;
  testbench::ChildProcess::Options child;
  child.pipeStdout = true;
  child.environment = {{"VESK_DIRECTORY_URL", server.baseUrl()}, {"VESK_TEST_NO_APPLICATION", "1"}};
  for (int run = 0; run < 2; ++run) {
    testbench::ChildProcess probe({"bash", "-c", "umask 002; exec \"$0\" discover", VESK_NETWORK_PROBE},
                                  child);
    EXPECT_EQ(probe.readLine(testbench::Milliseconds(60000)).value_or(""), "result 0") << "run " << run;
    EXPECT_EQ(probe.wait(testbench::Milliseconds(60000)), 0);
  }
  EXPECT_EQ(server.requests().size(), 1u) << "the second run answers from the cache";
  EXPECT_EQ(fs::status(cacheFile()).permissions() & (fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(reports(), 0);
}

TEST_F(UriDiscovery, AHostWithoutAnApplicationIsNotAskedForCredentialsAndDoesNotEnd) {
  DirectoryServer server;
  testbench::AuthProxy proxy("carol", "s3cret");
  writeEmptyCache();
  testbench::ChildProcess::Options child;
  child.pipeStdout = true;
  child.environment = {{"http_proxy", proxy.url()},
                       {"VESK_DIRECTORY_URL", server.baseUrl()},
                       {"VESK_TEST_NO_APPLICATION", "1"}};
  testbench::ChildProcess probe({VESK_NETWORK_PROBE, "discover"}, child);
  // The proxy's refusal is the reply, which names no service.
  EXPECT_EQ(probe.readLine(testbench::Milliseconds(60000)).value_or(""), "result 1");
  EXPECT_EQ(probe.wait(testbench::Milliseconds(60000)), 0);
  EXPECT_TRUE(server.requests().empty());
}

// Credentials inside the proxy variable answer the proxy before anyone is
// asked, so that a host without a widget application refreshes through it too.
TEST_F(UriDiscovery, TheProxyVariablesCredentialsAnswerTheProxyBeforeAnyoneIsAsked) {
  DirectoryServer server;
  testbench::AuthProxy proxy("carol", "s3cret");
  writeEmptyCache();
  testbench::ChildProcess::Options child;
  child.pipeStdout = true;
  child.environment = {{"http_proxy", "http://carol:s3cret@127.0.0.1:" + std::to_string(proxy.port())},
                       {"VESK_DIRECTORY_URL", server.baseUrl()},
                       {"VESK_TEST_NO_APPLICATION", "1"}};
  testbench::ChildProcess probe({VESK_NETWORK_PROBE, "discover"}, child);
  EXPECT_EQ(probe.readLine(testbench::Milliseconds(60000)).value_or(""), "result 0");
  EXPECT_EQ(probe.wait(testbench::Milliseconds(60000)), 0);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
            QStringLiteral("https://enrol.vesk.test/enrol"));
  EXPECT_THAT(proxy.log(), HasSubstr("directory.vesk.test"));
}

#ifdef VESK_NETWORK_EXAMPLE
// Also where no display can be reached: the questions need no window, and the
// toolkit would end a process whose widget application finds no display.
TEST_F(UriDiscovery, TheExampleHostGetsZeroFromTheExportAndACacheWithOrWithoutADisplay) {
  DirectoryServer::Options options;
  options.https = true;
  DirectoryServer server(options);
  for (const bool display : {true, false}) {
    writeEmptyCache();
    testbench::ChildProcess::Options child;
    child.pipeStdout = true;
    child.environment = {{"VESK_DIRECTORY_URL", server.baseUrl()},
                         {"LSAN_OPTIONS", "suppressions=" VESK_QT_LEAK_SUPPRESSIONS}};
    std::vector<std::string> argv = {"env"};
    if (display)
      argv.push_back("QT_QPA_PLATFORM=offscreen");
    else
      argv.insert(argv.end(), {"-u", "QT_QPA_PLATFORM", "-u", "WAYLAND_DISPLAY", "-u", "XDG_SESSION_TYPE",
                               "DISPLAY=:77"});
    argv.insert(argv.end(), {VESK_NETWORK_EXAMPLE, "--discover"});
    testbench::ChildProcess host(argv, child);
    EXPECT_THAT(host.readLine(testbench::Milliseconds(60000)).value_or(""), HasSubstr("internet at start: "));
    EXPECT_EQ(host.readLine(testbench::Milliseconds(60000)).value_or(""), "service URLs: 0") << display;
    EXPECT_EQ(host.wait(testbench::Milliseconds(60000)), 0) << display;
    EXPECT_EQ(cached(QStringLiteral("enrolurl_v1")).toString(),
              QStringLiteral("https://enrol.vesk.test/enrol"));
  }
}
#endif

}  // namespace
}  // namespace vesk::enrolwise

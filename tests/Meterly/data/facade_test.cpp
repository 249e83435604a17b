// The exported life cycle, through the public header and the files it leaves.

#include <Meterly/Meterly.h>

#include <gtest/gtest.h>
#include <platform/named_lock.h>
#include <testbench/auth_proxy.h>
#include <testbench/environment.h>
#include <testbench/http_server.h>
#include <testbench/process.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "helpers.h"

namespace fs = std::filesystem;
using namespace meterly_test;

namespace {

veskSTRING Text(const char16_t* text, int32_t length) { return {text, length}; }

struct Product {
  explicit Product(const char16_t* line = u"PL", const char16_t* release = u"R1", const char16_t* type = u"F")
      : info(CUTProductInfo::Create()) {
    info->SetProductLineId(Text(line, -1));
    info->SetReleaseId(Text(release, -1));
    if (type) info->SetReleaseType(Text(type, -1));
  }
  ~Product() { info->Dispose(); }
  CUTProductInfo* info;
};

std::u16string Stored() {
  const veskSTRING& id = CUTFacade::GetUserID();
  if (!id.text) return u"<null>";
  return id.length > 0 ? std::u16string(id.text, id.length) : std::u16string(id.text);
}

std::string Element(const std::string& xml, const std::string& name) {
  auto open = xml.find("<" + name);
  if (open == std::string::npos) return "<missing>";
  auto start = xml.find('>', open) + 1;
  return xml.substr(start, xml.find("</" + name, start) - start);
}

std::string Attribute(const std::string& xml, const std::string& name) {
  auto at = xml.find(" " + name + "=\"");
  if (at == std::string::npos) return "<missing>";
  at += name.size() + 3;
  return xml.substr(at, xml.find('"', at) - at);
}

class Facade : public ::testing::Test {
 protected:
  void TearDown() override { CUTFacade::CleanUp(); }
};

}  // namespace

TEST_F(Facade, LifeCycleWritesOneTranscriptPerRunAndCanStartAgain) {
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_NOT_INITIALIZED);
  EXPECT_EQ(CUTFacade::CleanUp(), UT_ERR_NOT_INITIALIZED);
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  EXPECT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_PRODUCT_INFO_NOT_SET);
  EXPECT_TRUE(Transcripts("PL", "R1").empty());

  Product product;
  EXPECT_TRUE(CUTFacade::InitProductInfo(product.info, nullptr));
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  auto files = Transcripts("PL", "R1");
  ASSERT_EQ(files.size(), 1u);
  std::string first = Unscrambled(files[0]);
  EXPECT_EQ(Element(first, "end_time"), "-1");
  EXPECT_EQ(Attribute(first, "isCrash"), "0");
  EXPECT_NE(Element(first, "start_time"), "-1");

  ASSERT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  ASSERT_EQ(Transcripts("PL", "R1"), files);
  std::string last = Unscrambled(files[0]);
  EXPECT_NE(Element(last, "end_time"), "-1");
  EXPECT_EQ(Attribute(last, "session"), Attribute(first, "session"));
  EXPECT_NE(Attribute(last, "guid"), Attribute(first, "guid"));
  EXPECT_EQ(Attribute(last, "session"), files[0].stem().string());

  // A second run in the same process: new managers, a new transcript.
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_PRODUCT_INFO_NOT_SET);
  EXPECT_TRUE(CUTFacade::InitProductInfo(product.info, nullptr));
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  EXPECT_EQ(CUTFacade::OnCrash(), UT_CRASH_LOGGED);
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  EXPECT_EQ(Transcripts("PL", "R1").size(), 2u);
}

TEST_F(Facade, SignInNamesAreStoredByTheBoundaryLengthRule) {
  struct Case {
    const char16_t* text;
    int32_t length;
    std::u16string stored;
  } cases[] = {
      {u"alice\0junk", -1, u"alice"},  // up to the NUL, not erased
      {u"bobcat", 3, u"bob"},
      {u"carol", 0, u""},
      {nullptr, 5, u""},
      {u"Jörg Ünïcødé", -1, u"Jörg Ünïcødé"},
  };
  for (const auto& c : cases) {
    CUTUserInfo* user = CUTUserInfo::Create();
    user->SetSignInName(Text(c.text, c.length));
    EXPECT_EQ(CUTFacade::SetUserID(user), UT_USER_STORED);
    EXPECT_EQ(Stored(), c.stored) << "length " << c.length;
    user->Dispose();
  }
  EXPECT_EQ(CUTFacade::SetUserID(nullptr), UT_ERR_NO_USER);
  EXPECT_EQ(Stored(), u"Jörg Ünïcødé");
}

TEST_F(Facade, DeeplyNestedConfigurationFilesLeaveAHostThreadOfSmallStackRunning) {
  // A few kilobytes: far below every size limit, but each level of nesting
  // costs the parser stack.
  std::string nested;
  for (int i = 0; i < 1020; ++i) nested += "<a>";
  struct Case {
    fs::path file;
    std::string root;
  } cases[] = {
      {UserFolder() / "ProdInd_UserDep.cur", "PROD_IND_USER_DEP"},
      {CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND"},
      {UserFolder().parent_path() / "METERLY" / "PL_R1" / "ProdDep_UserDep.cur", "PROD_DEP_USER_DEP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    fs::remove_all(UserFolder());
    fs::remove_all(CommonFolder());
    fs::create_directories(c.file.parent_path());
    const std::string text = "<?xml version=\"1.0\" ?><" + c.root +
                             " version=\"1.0.0.0\"><TarnwickLogin value=\"deep\"/>"
                             "<LastSendTimestamp value=\"5\"/>" +
                             nested;
    vesk::testbench::writeFile(c.file, ScrambledConfigText(text));
    std::u16string stored;
    ASSERT_TRUE(vesk::testbench::runOnStackOf(64 * 1024, [&] {
      ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
      Product product;
      CUTFacade::InitProductInfo(product.info, nullptr);
      stored = Stored();
      EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
    }));
    EXPECT_NE(stored, u"deep");  // the file was refused, not read
  }
}

TEST_F(Facade, ANameTheFileCouldNotTakeIsNeverReportedStoredAndIsSavedLater) {
  const fs::path file = UserFolder() / "ProdInd_UserDep.cur";
  CUTUserInfo* user = CUTUserInfo::Create();
  for (bool initialised : {true, false}) {
    SCOPED_TRACE(initialised ? "initialised" : "not initialised");
    fs::remove_all(UserFolder());
    if (initialised) {
      ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
    } else {
      CUTFacade::GetUserID();  // makes the folder and the file
    }
    // Another process of the user, stopped while it holds the file's lock.
    auto holder = HoldLockFile(UserFolder() / "ProdInd_UserDep.cur.lock");
    ::kill(holder->pid(), SIGSTOP);
    const std::u16string name = initialised ? u"pat" : u"sam";
    user->SetSignInName(Text(name.c_str(), -1));
    EXPECT_EQ(CUTFacade::SetUserID(user), UT_USER_KEPT);
    EXPECT_EQ(ConfigValues(file)["TarnwickLogin"], "");
    EXPECT_NE(Stored(), name);  // not reported before a file holds it
    holder.reset();
    // At CleanUp at the latest; without initialisation, at the next read.
    if (initialised) {
      EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
    }
    EXPECT_EQ(Stored(), name);
    EXPECT_EQ(ConfigValues(file)["TarnwickLogin"], std::string(name.begin(), name.end()));
  }
  user->Dispose();
}

TEST_F(Facade, ASetterHandedItsOwnValueKeepsIt) {
  CUTUserInfo* user = CUTUserInfo::Create();
  user->SetSignInName(Text(u"dave", -1));
  user->SetSignInName(user->GetSignInName());
  ASSERT_NE(user->GetSignInName().text, nullptr);
  EXPECT_EQ(std::u16string(user->GetSignInName().text), u"dave");
  EXPECT_EQ(user->GetSignInName().length, -1);
  user->Dispose();

  Product product;
  product.info->SetReleaseId(product.info->GetReleaseId());
  EXPECT_EQ(std::u16string(product.info->GetReleaseId().text), u"R1");
}

TEST_F(Facade, ProductIdsThatCannotNameAFolderAreNotTaken) {
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  for (auto [line, release] : {std::pair{u"../../evil", u"1"}, std::pair{u"PL", u"a/b"}, std::pair{u"", u"1"},
                               std::pair{u"PL", u"..\\x"}}) {
    Product product(line, release);
    CUTFacade::InitProductInfo(product.info, nullptr);
    EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_PRODUCT_INFO_NOT_SET);
  }
  // An id holding a NUL is refused, not taken cut at the NUL.
  Product nul;
  nul.info->SetProductLineId(Text(u"PL\0X", 4));
  CUTFacade::InitProductInfo(nul.info, nullptr);
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_PRODUCT_INFO_NOT_SET);
  EXPECT_FALSE(fs::exists(UserFolder().parent_path().parent_path() / "evil_1"));
  Product good;
  CUTFacade::InitProductInfo(good.info, nullptr);
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
}

TEST_F(Facade, ATranscriptThatCannotBeWrittenIsReportedAsAFailure) {
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product(u"BLOCKED", u"1");
  CUTFacade::InitProductInfo(product.info, nullptr);
  // A file where the transcripts folder should be.
  vesk::testbench::writeFile(TranscriptsFolder("BLOCKED", "1"), "not a folder");
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_USAGE_NOT_LOGGED);
  EXPECT_EQ(CUTFacade::OnCrash(), UT_ERR_CRASH_NOT_LOGGED);
  fs::remove(TranscriptsFolder("BLOCKED", "1"));
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  EXPECT_EQ(Attribute(Unscrambled(Transcripts("BLOCKED", "1").at(0)), "isCrash"), "1");
}

TEST_F(Facade, RegisteringACallbackBeforeInitialisationIsSafe) {
  static int calls = 0;
  CUTFacade::RegisterCallbackFunction([](bool) { ++calls; });
  EXPECT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  EXPECT_EQ(calls, 0);
}

TEST(FacadeDeathTest, AManagerThatCannotStartItsTimerLeavesTheHostRunning) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own checks need descriptors too";
#endif
  EXPECT_EXIT(
      {
        // No descriptor left: the check timer's event loop cannot be made.
        std::vector<std::FILE*> held;
        while (std::FILE* file = std::fopen("/dev/null", "r")) held.push_back(file);
        CUTFacade::RegisterCallbackFunction([](bool) {});
        for (std::FILE* file : held) std::fclose(file);
        std::_Exit(CUTFacade::InitUTComponent() == UT_INITIALIZED ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(Facade, ACallbackRegisteredBeforeInitialisationFramesTheProxyPrompt) {
  static std::atomic<int> shown{0}, hidden{0};
  vesk::testbench::AuthProxy proxy("proxyuser", "secret_1");
  ::setenv("http_proxy", proxy.url().c_str(), 1);
  ::setenv("https_proxy", proxy.url().c_str(), 1);
  ::unsetenv("DISPLAY");  // the prompt then answers at once, as cancelled
  vesk::testbench::ScriptedHttpServer receiver;
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"ReceivingHost", "http://127.0.0.1:" + std::to_string(receiver.port()) + "/LARKReceiver"},
               {"CommunicationCheckTime", "1000"}});

  CUTFacade::RegisterCallbackFunction([](bool up) { ++(up ? shown : hidden); });
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  EXPECT_TRUE(vesk::testbench::waitUntil([] { return hidden.load() > 0; }, std::chrono::milliseconds(30000)));
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  EXPECT_GE(shown.load(), 1);
  EXPECT_EQ(shown.load(), hidden.load());
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
}

TEST_F(Facade, ACleanUpForgetsTheCallback) {
  static std::atomic<int> calls{0};
  vesk::testbench::AuthProxy proxy("proxyuser", "secret_1");
  ::setenv("http_proxy", proxy.url().c_str(), 1);
  ::setenv("https_proxy", proxy.url().c_str(), 1);
  ::unsetenv("DISPLAY");
  vesk::testbench::ScriptedHttpServer receiver;
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"ReceivingHost", "http://127.0.0.1:" + std::to_string(receiver.port()) + "/LARKReceiver"},
               {"CommunicationCheckTime", "1000"},
               {"EnableLogging", "1"},
               {"LogLevel", "5"}});

  // The host's code behind the callback may be gone after its clean-up.
  CUTFacade::RegisterCallbackFunction([](bool) { ++calls; });
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  ASSERT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);

  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  fs::path log = UserFolder() / "METERLYLog.log";
  EXPECT_TRUE(vesk::testbench::waitUntil(
      [&] { return vesk::testbench::readFile(log).find("NO UserName/Password Input!") != std::string::npos; },
      std::chrono::milliseconds(30000)));
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  EXPECT_EQ(calls.load(), 0);
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
}

TEST_F(Facade, CleanUpReturnsWhileAnotherHolderKeepsTheSendingLock) {
  // Checks every moment, so the daemon is soon waiting for the lock.
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"CommunicationCheckTime", "0"}, {"EnableLogging", "1"}, {"LogLevel", "5"}});
  vesk::platform::NamedLock sending("TARNWICK_UT_SENDING_LOCK", vesk::platform::LockScope::Machine);
  ASSERT_EQ(sending.acquire(), vesk::platform::LockResult::Acquired);

  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  fs::path log = UserFolder() / "METERLYLog.log";
  ASSERT_TRUE(vesk::testbench::waitUntil(
      [&] {
        return fs::exists(log) && vesk::testbench::readFile(log).find("m_reason=3") != std::string::npos;
      },
      std::chrono::milliseconds(10000)));
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  EXPECT_NE(Element(Unscrambled(Transcripts("PL", "R1").at(0)), "end_time"), "-1");
}

TEST_F(Facade, AStoppedHolderOfTheSendingLockCostsEachPassABoundedWaitAndALogLine) {
  vesk::testbench::ScriptedHttpServer receiver;
  receiver.route("POST", "/LARKReceiver/receiver.aspx",
                 vesk::testbench::Response::ok("<?xml version=\"1.0\"?><UploadReply>"
                                               "<REQ_STATUS_CODE>199</REQ_STATUS_CODE></UploadReply>",
                                               "text/xml"));
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"ReceivingHost", "http://127.0.0.1:" + std::to_string(receiver.port()) + "/LARKReceiver"},
               {"CommunicationCheckTime", "1000"},
               {"MaxLogFileSize", "10000000"},
               {"EnableLogging", "1"},
               {"LogLevel", "5"}});
  fs::create_directories(UserFolder());
  fs::permissions(UserFolder(), fs::perms::owner_all);
  // Another process of this user, stopped in the middle of its pass.
  auto holder = HoldLockFile(UserFolder() / "TARNWICK_UT_SENDING_LOCK.lock");
  ::kill(holder->pid(), SIGSTOP);
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  const fs::path log = UserFolder() / "METERLYLog.log";
  auto skipped = [&] {
    const std::string text = fs::exists(log) ? vesk::testbench::readFile(log) : std::string();
    std::size_t n = 0;
    for (auto at = text.find("Sending pass skipped"); at != std::string::npos;
         at = text.find("Sending pass skipped", at + 1))
      ++n;
    return n;
  };
  ASSERT_TRUE(vesk::testbench::waitUntil([&] { return skipped() >= 2; }, std::chrono::milliseconds(60000)));
  EXPECT_TRUE(receiver.requests().empty());
  holder.reset();  // the holder ends; the next pass uploads
  EXPECT_TRUE(vesk::testbench::waitUntil([&] { return !receiver.requests().empty(); },
                                         std::chrono::milliseconds(60000)));
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
}

TEST_F(Facade, TranscriptCarriesSubstitutesCrashMarkAndBuildWidth) {
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  ASSERT_EQ(CUTFacade::OnCrash(), UT_CRASH_LOGGED);
  ASSERT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  std::string xml = Unscrambled(Transcripts("PL", "R1").at(0));
  EXPECT_EQ(Attribute(xml, "id"), "NoValue");
  EXPECT_EQ(Element(xml, "program_type"), "-1");
  EXPECT_EQ(Element(xml, "serial_num"), "");
  EXPECT_EQ(Attribute(xml, "isCrash"), "1");  // still marked after the clean-up rewrote it
  EXPECT_EQ(Element(xml, "runtime_locale_id"), "0");
  EXPECT_EQ(Element(xml, "product_line_id"), "PL");
  EXPECT_EQ(Attribute(xml, "mode"), "0");
  EXPECT_EQ(Attribute(xml, "lastSendTimestamp"), "-1");
  EXPECT_EQ(Element(xml.substr(xml.find("<product>")), "platform"), std::to_string(sizeof(void*) * 8));
  EXPECT_NE(xml.find("<![CDATA["), std::string::npos);
  std::string digest = Element(xml, "hash_os_user_name");
  auto start = digest.find("<![CDATA[") + 9;
  digest = digest.substr(start, digest.find("]]>") - start);
  EXPECT_EQ(digest.size(), 64u) << digest;
  EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digest;
}

// Host texts holding characters that XML 1.0 does not allow leave a transcript
// that a strict reader takes: those characters are dropped, and a text that
// looks like a character reference stays text.
TEST_F(Facade, HostTextsWithControlCharactersLeaveValidXml) {
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  product.info->SetSerialNumber(Text(u"A\u0001B", -1));
  product.info->SetLanguage(Text(u"de\u001F\t_DE", -1));
  product.info->SetCountryCode(Text(u"\u0008DE\uFFFE", -1));
  product.info->SetLicenseProductLineId(Text(u"L&#x01;<x>", -1));
  product.info->SetLicenseReleaseId(Text(u"&#xZZ", -1));
  product.info->SetProgramType(Text(u"\uFFFF\u000B7", -1));
  CUTUserInfo* user = CUTUserInfo::Create();
  user->SetSignInName(Text(u"me\u0002&#x1;\"", -1));
  CUTFacade::InitProductInfo(product.info, user);
  user->Dispose();
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  ASSERT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  const fs::path plain = vesk::testbench::TestHome::makeTempDir("xml") / "transcript.xml";
  vesk::testbench::writeFile(plain, Unscrambled(Transcripts("PL", "R1").at(0)));
  vesk::testbench::ProgramResult strict = vesk::testbench::runProgram({"xmllint", "--noout", plain.string()});
  EXPECT_TRUE(strict.succeeded()) << strict.err;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"//serial_num", "AB"},
      {"//language", "de\t_DE"},
      {"//country_code", "DE"},
      {"//license_product_line_id", "L&#x01;<x>"},
      {"//license_product_release_id", "&#xZZ"},
      {"//program_type", "7"},
      {"//tnwk_login/@id", "me&#x1;\""},
  };
  for (const auto& [path, text] : expected) {
    vesk::testbench::ProgramResult read =
        vesk::testbench::runProgram({"xmllint", "--xpath", "string(" + path + ")", plain.string()});
    EXPECT_EQ(read.out.substr(0, read.out.find_last_not_of('\n') + 1), text) << path << read.err;
  }
}

TEST_F(Facade, ABetaReleaseLogsAtTheDeveloperLevel) {
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product(u"PL", u"R1", u"b");
  CUTFacade::InitProductInfo(product.info, nullptr);
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  std::string log = vesk::testbench::readFile(UserFolder() / "METERLYLog.log");
  EXPECT_NE(log.find("Devdbg | "), std::string::npos) << log;
  EXPECT_NE(log.find("Info   | "), std::string::npos) << log;
}

TEST_F(Facade, AFinalReleaseLogsNothingByDefault) {
  for (const char16_t* type : {u"F", u"f", static_cast<const char16_t*>(nullptr)}) {
    ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
    Product product(u"PL", u"R1", type);
    CUTFacade::InitProductInfo(product.info, nullptr);
    EXPECT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
    EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  }
  EXPECT_FALSE(fs::exists(UserFolder() / "METERLYLog.log"));
}

TEST_F(Facade, OtherThreadsCallingDuringStartsAndCleanUpsAreSafe) {
  // Each call on another thread either finds the managers whole or answers as
  // before initialisation; none may use a manager while it is destroyed.
  std::atomic<bool> done{false};
  std::atomic<int> logged{0};
  std::vector<std::thread> others;
  others.emplace_back([&] {
    while (!done) {
      CUTFacade::RegisterCallbackFunction(nullptr);
      CUTFacade::GetUserID();
    }
  });
  others.emplace_back([&] {
    Product product;
    CUTUserInfo* user = CUTUserInfo::Create();
    user->SetSignInName(Text(u"erin", -1));
    while (!done) {
      CUTFacade::InitProductInfo(product.info, user);
      UTStatus logging = CUTFacade::LogUsageData();
      EXPECT_TRUE(logging == UT_USAGE_LOGGED || logging == UT_ERR_NOT_INITIALIZED ||
                  logging == UT_ERR_PRODUCT_INFO_NOT_SET)
          << logging;
      if (logging == UT_USAGE_LOGGED) ++logged;
      EXPECT_EQ(CUTFacade::SetUserID(user), UT_USER_STORED);
    }
    user->Dispose();
  });
  others.emplace_back([&] {
    while (!done) {
      UTStatus crash = CUTFacade::OnCrash();
      EXPECT_TRUE(crash == UT_CRASH_LOGGED || crash == UT_ERR_NOT_INITIALIZED ||
                  crash == UT_ERR_PRODUCT_INFO_NOT_SET)
          << crash;
    }
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
    Product product;
    CUTFacade::InitProductInfo(product.info, nullptr);
    EXPECT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
    if (i == 0) {  // the callers have reached whole managers at least once
      EXPECT_TRUE(
          vesk::testbench::waitUntil([&] { return logged.load() > 0; }, std::chrono::milliseconds(10000)));
    }
    EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  }
  done = true;
  for (std::thread& other : others) other.join();
}

TEST_F(Facade, ACheckKeepsTheNewestTranscriptsAndOnlyTranscripts) {
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"CommunicationCheckTime", "0"}, {"MaxFileCount", "2"}});
  // A product folder whose name holds ".utt" must not make other files look like transcripts.
  fs::path folder = TranscriptsFolder("X.utt", "1");
  fs::create_directories(folder);
  auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 3; ++i) {
    fs::path file = folder / ("{OLD-" + std::to_string(i) + "}.utt");
    vesk::testbench::writeFile(file, "x");
    fs::last_write_time(file, now - std::chrono::hours(10 - i));
  }
  vesk::testbench::writeFile(folder / "notes.txt", "keep");
  fs::last_write_time(folder / "notes.txt", now - std::chrono::hours(20));

  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  ASSERT_TRUE(vesk::testbench::waitUntil([&] { return !fs::exists(folder / "{OLD-1}.utt"); }));
  EXPECT_FALSE(fs::exists(folder / "{OLD-0}.utt"));
  EXPECT_TRUE(fs::exists(folder / "{OLD-2}.utt"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_EQ(Transcripts("PL", "R1").size(), 1u);
}

TEST_F(Facade, PruningTranscriptsEndsAtTheFirstFileThatCannotBeDeleted) {
  WriteConfig(
      CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
      {{"CommunicationCheckTime", "0"}, {"MaxFileCount", "2"}, {"EnableLogging", "1"}, {"LogLevel", "3"}});
  // Sent a moment ago: the checks prune, then find it is not the time.
  WriteConfig(UserFolder() / "ProdInd_UserDep.cur", "PROD_IND_USER_DEP",
              {{"LastSendTimestamp", std::to_string(std::time(nullptr))}});
  auto now = fs::file_time_type::clock::now();
  auto plant = [&](const fs::path& folder, const std::string& name, int hoursAgo) {
    fs::create_directories(folder);
    vesk::testbench::writeFile(folder / name, "x");
    fs::last_write_time(folder / name, now - std::chrono::hours(hoursAgo));
  };
  fs::path locked = TranscriptsFolder("LOCKED", "1"), open = TranscriptsFolder("OPEN", "1");
  plant(locked, "{OLDEST}.utt", 10);
  plant(locked, "{OLDER}.utt", 9);
  plant(open, "{OLD}.utt", 5);
  plant(open, "{NEW}.utt", 4);
  vesk::testbench::makeReadOnly(locked);

  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  fs::path log = UserFolder() / "METERLYLog.log";
  ASSERT_TRUE(vesk::testbench::waitUntil(
      [&] { return vesk::testbench::readFile(log).find("Not the Time to send") != std::string::npos; }));
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  fs::permissions(locked, fs::perms::owner_all);
  // Five transcripts, two allowed: the oldest could not go, so nothing newer went either.
  EXPECT_TRUE(fs::exists(locked / "{OLDEST}.utt"));
  EXPECT_TRUE(fs::exists(open / "{OLD}.utt"));
  EXPECT_TRUE(fs::exists(open / "{NEW}.utt"));
}

TEST_F(Facade, AnUnwritableUserFolderFailsInitialisationUntilItIsWritable) {
  fs::path data = UserFolder().parent_path().parent_path();
  fs::create_directories(data);
  vesk::testbench::makeReadOnly(data);
  EXPECT_EQ(CUTFacade::InitUTComponent(), UT_ERR_FOLDER_ACCESS);
  EXPECT_EQ(CUTFacade::LogUsageData(), UT_ERR_NOT_INITIALIZED);
  fs::permissions(data, fs::perms::owner_all);
  EXPECT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
}

namespace {
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

TEST_F(Facade, AFailedUploadIsRetriedTheConfiguredNumberOfTimes) {
  vesk::testbench::RefusingPort closed;
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"ReceivingHost", "http://127.0.0.1:" + std::to_string(closed.port()) + "/LARKReceiver"},
               {"CommunicationCheckTime", "1000"},
               {"CommunicationRetryWaitTime", "0"},
               {"CommunicationRetryTimes", "3"},
               {"MaxLogFileSize", "10000000"},  // the counted lines stay in one file
               {"EnableLogging", "1"},
               {"LogLevel", "5"}});
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  fs::path log = UserFolder() / "METERLYLog.log";
  // A tick only wakes the daemon: on a busy machine its retry pass may start
  // after the last tick of the budget. Both are waited for.
  ASSERT_TRUE(vesk::testbench::waitUntil(
      [&] {
        const std::string text = vesk::testbench::readFile(log);
        const auto retry = text.find("process() m_reason=4");
        return text.find("Timer ID 2 stop timer!!") != std::string::npos && retry != std::string::npos &&
               text.find("Send Payload fail", retry) != std::string::npos;
      },
      std::chrono::milliseconds(60000)));
  ASSERT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  std::string text = vesk::testbench::readFile(log);
  auto start = text.find("Timer ID 2 start the work thread");
  auto stop = text.find("Timer ID 2 stop timer!!");
  ASSERT_LT(start, stop);
  // Three retries wake the daemon; the fourth tick ends the budget.
  EXPECT_EQ(Count(text.substr(start, stop - start), "handle_timeout(TimerID=2)"), 4u);
  EXPECT_GE(Count(text.substr(start), "process() m_reason=4"), 1u);
  EXPECT_GE(Count(text, "Send Payload fail"), 2u);
  EXPECT_EQ(Transcripts("PL", "R1").size(), 1u);  // nothing accepted: the transcript stays
}

TEST_F(Facade, AServerRestartingGetsOneMoreTryAfterItsWait) {
  vesk::testbench::ScriptedHttpServer receiver;
  receiver.route("POST", "/LARKReceiver/receiver.aspx",
                 vesk::testbench::Response::ok("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<UploadReply>"
                                               "<REQ_SESSION_ID>s1</REQ_SESSION_ID>"
                                               "<REQ_STATUS_CODE>120</REQ_STATUS_CODE>"
                                               "<EXT_DEP_STATUS_CODE>0</EXT_DEP_STATUS_CODE></UploadReply>",
                                               "text/xml"));
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"ReceivingHost", "http://127.0.0.1:" + std::to_string(receiver.port()) + "/LARKReceiver"},
               {"CommunicationCheckTime", "1000"},
               {"CommunicationServerRestartWaitTime", "0"},
               {"MaxLogFileSize", "10000000"},
               {"EnableLogging", "1"},
               {"LogLevel", "5"}});
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  fs::path log = UserFolder() / "METERLYLog.log";
  ASSERT_TRUE(vesk::testbench::waitUntil(
      [&] {
        return vesk::testbench::readFile(log).find("process() m_reason=5") != std::string::npos &&
               receiver.requests().size() >= 2;
      },
      std::chrono::milliseconds(30000)));
  ASSERT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  std::string text = vesk::testbench::readFile(log);
  auto start = text.find("Timer ID 3 start the work thread");
  auto stop = text.find("Timer ID 3 stop timer!!", start);
  ASSERT_NE(stop, std::string::npos) << text;
  // The timer stops itself in its first tick, and that tick wakes a pass.
  EXPECT_EQ(Count(text.substr(start, stop - start), "handle_timeout(TimerID=3)"), 1u);
  EXPECT_NE(text.find("process() m_reason=5", stop), std::string::npos);
  EXPECT_EQ(Count(text, "handle_timeout(TimerID=2)"), 0u);  // no retries for a restart
}

TEST_F(Facade, StartsAndReadsOfOtherThreadsNeverBringBackAnOlderSignInName) {
  // Each start and each GetUserID loads the user file; none may write back
  // what it read over a name stored since.
  std::atomic<bool> done{false};
  std::thread starts([&] {
    while (!done) {
      CUTFacade::InitUTComponent();
      CUTFacade::GetUserID();
      CUTFacade::CleanUp();
    }
  });
  CUTUserInfo* user = CUTUserInfo::Create();
  int lost = 0;
  for (int round = 0; round < 40; ++round) {
    std::u16string name = u"name" + std::u16string(1, static_cast<char16_t>(u'a' + round % 26));
    user->SetSignInName(Text(name.c_str(), -1));
    CUTFacade::SetUserID(user);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ConfigValues(UserFolder() / "ProdInd_UserDep.cur")["TarnwickLogin"] !=
        std::string(name.begin(), name.end()))
      ++lost;
  }
  done = true;
  starts.join();
  user->Dispose();
  EXPECT_EQ(lost, 0);
}

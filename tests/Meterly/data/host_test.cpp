// The example host, built against the public header only, linked and loaded
// at run time; its transcripts read by an independent XML parser.

#include <gtest/gtest.h>
#include <testbench/environment.h>
#include <testbench/http_server.h>
#include <testbench/process.h>

#include <platform/named_lock.h>

#include <fstream>

#include "helpers.h"

namespace fs = std::filesystem;
using namespace meterly_test;
using vesk::testbench::ChildProcess;

namespace {

const char* kElementOrder =
    "transcript header client nt_login tnwk_login domain machine_name product product_line_id release_id "
    "serial_num language release_type platform license_product_line_id license_product_release_id "
    "license_product_release_type program_type country_code gmt_offset runtime_locale_id os name platform "
    "locale_id service_pack hash_os_product_id hash_system_volume_serial hash_os_user_name usage_data "
    "start_time end_time";

// Element names in document order, as Python's own parser reads the file.
std::string ElementsByPython(const std::string& xml, const fs::path& scratch) {
  vesk::testbench::writeFile(scratch, xml);
  auto result = vesk::testbench::runProgram({"/usr/bin/python3", "-c",
                                             "import sys, xml.etree.ElementTree as ET\n"
                                             "root = ET.parse(sys.argv[1]).getroot()\n"
                                             "print(' '.join(e.tag for e in root.iter()))\n"
                                             "print(root.find('header/tnwk_login').get('id'))\n"
                                             "print(root.find('header/product/product_line_id').text)\n",
                                             scratch.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

int RunHost(const std::vector<std::string>& argv, const fs::path& dataHome) {
  ChildProcess::Options options;
  options.environment["XDG_DATA_HOME"] = dataHome.string();
  ChildProcess child(argv, options);
  return child.wait(std::chrono::milliseconds(60000)).value_or(-99);
}

}  // namespace

TEST(ExampleHost, TwoLifeCyclesAndLoadedRunsLeaveWellFormedTranscripts) {
  fs::path dataHome = vesk::testbench::TestHome::makeTempDir("Dätën") / "Ordner für Nutzer";
  fs::create_directories(dataHome);
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"EnableLogging", "1"}, {"LogLevel", "5"}});

  ASSERT_EQ(
      RunHost({VESK_USAGE_HOST, "--cycles", "2", "--user", "Zoë Ærø", "--product-line", "PRÖDUKT"}, dataHome),
      0);
  ASSERT_EQ(RunHost({VESK_USAGE_LOADER, "--rounds", "2", "--cycles", "2"}, dataHome), 0);
  ASSERT_EQ(RunHost({VESK_USAGE_LOADER, "--rounds", "1", "--cycles", "1", "--no-cleanup"}, dataHome), 0);
  // Loaded and unloaded without a call, and with only a callback registered.
  ASSERT_EQ(RunHost({VESK_USAGE_LOADER, "--rounds", "2", "--cycles", "0"}, dataHome), 0);
  ASSERT_EQ(RunHost({VESK_USAGE_LOADER, "--rounds", "2", "--register-only"}, dataHome), 0);

  fs::path meterly = dataHome / "Tarnwick" / "METERLY";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(meterly / "PRÖDUKT_1.0" / "Transcripts"))
    files.push_back(entry);
  ASSERT_EQ(files.size(), 2u);
  std::size_t loaded = 0;
  for (const auto& entry : fs::directory_iterator(meterly / "VESKDEMO_1.0" / "Transcripts")) {
    ++loaded;
    std::string lines = ElementsByPython(Unscrambled(entry), meterly.parent_path() / "loaded.xml");
    EXPECT_EQ(lines.substr(0, lines.find('\n')), kElementOrder);
  }
  EXPECT_EQ(loaded, 5u);  // the unload without clean-up wrote its transcript too

  std::string lines = ElementsByPython(Unscrambled(files[0]), meterly.parent_path() / "linked.xml");
  EXPECT_EQ(lines, std::string(kElementOrder) + "\nZoë Ærø\nPRÖDUKT\n");

  std::ifstream log(meterly / "METERLYLog.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Tarnwick Login value : Zoë Ærø\n"), std::string::npos);
  EXPECT_NE(text.find("Ordner für Nutzer"), std::string::npos);
}

TEST(ExampleHost, ExitWithoutCleanUpEndsWhileAnotherHolderKeepsTheSendingLock) {
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND", {{"CommunicationCheckTime", "0"}});
  vesk::platform::NamedLock sending("TARNWICK_UT_SENDING_LOCK", vesk::platform::LockScope::Machine);
  ASSERT_EQ(sending.acquire(), vesk::platform::LockResult::Acquired);
  // The daemon checks at once and waits for the lock; exit must not wait with it.
  ChildProcess host({VESK_USAGE_HOST, "--no-cleanup", "--wait-ms", "500"});
  auto status = host.wait(std::chrono::milliseconds(20000));
  ASSERT_TRUE(status.has_value()) << "the host hangs at exit";
  EXPECT_EQ(*status, 0);
  auto files = Transcripts("VESKDEMO", "1.0");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(Unscrambled(files[0]).find("<end_time isCrash=\"0\">-1</end_time>"), std::string::npos);
}

TEST(ExampleHost, AProcessThatWaitedForTheSendingLockSeesTheOtherOnesUpload) {
  vesk::testbench::ScriptedHttpServer receiver;
  receiver.route("POST", "/LARKReceiver/receiver.aspx",
                 vesk::testbench::Response::ok("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<UploadReply>"
                                               "<REQ_SESSION_ID>s1</REQ_SESSION_ID>"
                                               "<REQ_STATUS_CODE>199</REQ_STATUS_CODE>"
                                               "<EXT_DEP_STATUS_CODE>0</EXT_DEP_STATUS_CODE></UploadReply>",
                                               "text/xml"));
  WriteConfig(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
              {{"ReceivingHost", "http://127.0.0.1:" + std::to_string(receiver.port()) + "/LARKReceiver"},
               {"CommunicationCheckTime", "2000"},
               {"MaxLogFileSize", "10000000"},  // the awaited line stays in the current file
               {"EnableLogging", "1"},
               {"LogLevel", "5"}});
  // Both processes load the files before either sends; both check after two seconds.
  ChildProcess first({VESK_USAGE_HOST, "--no-cleanup", "--wait-ms", "6000"});
  ChildProcess second({VESK_USAGE_HOST, "--no-cleanup", "--wait-ms", "6000", "--product-line", "OTHER"});
  fs::path log = UserFolder() / "METERLYLog.log";
  ASSERT_TRUE(vesk::testbench::waitUntil(
      [&] {
        return fs::exists(log) &&
               vesk::testbench::readFile(log).find("Not the Time to send") != std::string::npos;
      },
      std::chrono::milliseconds(20000)));
  EXPECT_EQ(receiver.requests().size(), 1u);
  EXPECT_NE(ConfigValues(UserFolder() / "ProdInd_UserDep.cur")["LastSendTimestamp"], "-1");
}

// The upload through a real proxy that asks for credentials, typed into the
// real credential window.
#include <Meterly/Meterly.h>

#include <gtest/gtest.h>
#include <testbench/testbench.h>

#include <atomic>
#include <cstdlib>

#include "../data/helpers.h"
#include "upload_support.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;
using namespace upload_test;

namespace {

std::atomic<int> g_shown{0};
std::atomic<int> g_hidden{0};

void hostCallback(bool shown) { ++(shown ? g_shown : g_hidden); }

}  // namespace

TEST(UploadThroughProxy, CredentialsTypedIntoTheWindowCarryTheUpload) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  DisplayServer display;
  ServerCertificate certificate = CertificateAuthority::run().issue({"usage.vesk.test"});
  UsageReceiver receiver({"status:199"}, &certificate);
  AuthProxy proxy("proxyuser", "secret_1");
  ::setenv("https_proxy", proxy.url().c_str(), 1);
  WriteMachineConfig(receiver.host());
  const fs::path transcript =
      meterly_test::TranscriptsFolder("PL", "R1") / "{44444444-2222-4333-8444-555555555555}.utt";
  fs::create_directories(transcript.parent_path());
  writeFile(transcript, "a transcript that goes through the proxy");

  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  CUTFacade::RegisterCallbackFunction(&hostCallback);
  CUTProductInfo* product = CUTProductInfo::Create();
  product->SetProductLineId({u"PL", -1});
  product->SetReleaseId({u"R1", -1});
  product->SetLanguage({u"de_DE", -1});
  CUTFacade::InitProductInfo(product, nullptr);
  product->Dispose();
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);

  const std::string title = "Verbinden mit  127.0.0.1:" + std::to_string(proxy.port());
  std::string window;
  ASSERT_TRUE(waitUntil(
      [&] {
        ProgramResult found = runProgram({"xdotool", "search", "--name", "^" + title + "$"});
        window = found.out.substr(0, found.out.find('\n'));
        return found.succeeded() && !window.empty();
      },
      Milliseconds(40000)))
      << readFile(meterly_test::UserFolder() / "METERLYLog.log");
  if (const char* folder = std::getenv("VESK_SCREENSHOT_DIR"))
    display.screenshot(fs::path(folder) / "upload-proxy-prompt.png");
  ASSERT_TRUE(runProgram({"xdotool", "windowactivate", "--sync", window}).succeeded());
  runProgram({"xdotool", "type", "--delay", "20", "proxyuser"});
  runProgram({"xdotool", "key", "Tab"});
  runProgram({"xdotool", "type", "--delay", "20", "secret_1"});
  runProgram({"xdotool", "key", "Return"});

  ASSERT_TRUE(receiver.waitForCount(1));
  EXPECT_EQ(receiver.entry(0, transcript.filename()), "a transcript that goes through the proxy");
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(transcript); }));
  EXPECT_NE(proxy.log().find("CONNECT"), std::string::npos);
  EXPECT_EQ(g_shown.load(), 1);
  EXPECT_EQ(g_hidden.load(), 1);
  EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
  ::unsetenv("https_proxy");
}

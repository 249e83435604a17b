// The send cycle end to end: from the facade to the usage receiver stand-in,
// which reads the form with Python's email parser and the archive with zipfile.
#include <Meterly/Meterly.h>

#include <gtest/gtest.h>
#include <testbench/testbench.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "../data/helpers.h"
#include "upload_support.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;
using namespace upload_test;
using meterly_test::TranscriptsFolder;
using meterly_test::UserFolder;

namespace {

const std::vector<std::string> kFieldNames = {
    "TNWK_LOGIN",     "PROD_LANG",    "SERIAL_NUM",       "VESK_COUNTRY",   "RELEASE_TYPE",
    "PROD_LINE_ID",   "RELEASE_ID",   "LIC_PROD_LINE_ID", "LIC_RELEASE_ID", "LIC_RELEASE_TYPE",
    "PROGRAM_TYPE",   "NT_LOGIN",     "OS_LOCALE_ID",     "GMT_OFFSET",     "UT_COMP_VER",
    "CLIENT_MODE",    "MACHINE_NAME", "HIDDEN_PARAM_1",   "HIDDEN_PARAM_2", "HIDDEN_PARAM_3",
    "PAYLOAD_PRESENT"};

std::string binarySample(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

/// Transcripts (and look-alikes) put where the cycle gathers from.
struct Planted {
  std::map<std::string, std::string> sent;  // name -> bytes: must arrive and then be gone
  std::vector<fs::path> kept;               // never gathered, never deleted
  std::vector<fs::path> sentPaths;

  Planted() {
    fs::path own = TranscriptsFolder("PL", "R1");
    fs::path other = TranscriptsFolder("Other", "2");
    fs::create_directories(own);
    fs::create_directories(other);
    put(own / "{0F5C2A1E-1111-4222-8333-944455556666}.utt", binarySample(3000, 1));
    put(other / "{7A0D3B2C-1111-4222-8333-944455556666}.utt", "<transcript>other product</transcript>\r\n");
    for (const fs::path& path : {own / "notes.utt.txt", own / ".hidden.utt", own / ".x.utt.tmp-AbC123",
                                 UserFolder() / "METERLY_2020_1_1_0_0_0.log", UserFolder() / "backup.zip"}) {
      writeFile(path, "not a transcript of this upload");
      kept.push_back(path);
    }
    // Transcripts someone else may have put there: one that others may write,
    // and a link to a file elsewhere.
    const fs::path shared = own / "{5A5A5A5A-1111-4222-8333-944455556666}.utt";
    writeFile(shared, "written by someone else");
    fs::permissions(shared, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    kept.push_back(shared);
    const fs::path elsewhere = TestHome::makeTempDir("elsewhere") / "secret.txt";
    writeFile(elsewhere, "not this user's transcript");
    const fs::path linked = own / "{11AA11AA-1111-4222-8333-944455556666}.utt";
    fs::create_symlink(elsewhere, linked);
    kept.push_back(linked);
    // A FIFO with a transcript's name: opening it to read would wait for a writer forever.
    const fs::path fifo = own / "{FEEDF00D-1111-4222-8333-944455556666}.utt";
    EXPECT_TRUE(runProgram({"mkfifo", fifo.string()}).succeeded());
    kept.push_back(fifo);
  }
  void put(const fs::path& path, const std::string& bytes) {
    writeFile(path, bytes);
    sent[path.filename()] = bytes;
    sentPaths.push_back(path);
  }
  bool allSentGone() const {
    return std::none_of(sentPaths.begin(), sentPaths.end(), [](const fs::path& p) { return fs::exists(p); });
  }
  bool allSentKept() const {
    for (const auto& path : sentPaths)
      if (!fs::exists(path) || readFile(path) != sent.at(path.filename())) return false;
    return true;
  }
  bool lookAlikesKept() const {
    return std::all_of(kept.begin(), kept.end(), [](const fs::path& p) { return fs::exists(p); });
  }
};

struct Product {
  Product() : info(CUTProductInfo::Create()) {
    info->SetProductLineId({u"PL", -1});
    info->SetReleaseId({u"R1", -1});
    info->SetLanguage({u"de_DE", -1});
    info->SetSerialNumber({u"SN-42", -1});
  }
  ~Product() { info->Dispose(); }
  CUTProductInfo* info;
};

void startTracking() {
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
}

std::string logText() {
  fs::path log = UserFolder() / "METERLYLog.log";
  return fs::exists(log) ? readFile(log) : std::string();
}

class UploadCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_ISOLATED_NETWORK();
    certificate_ = CertificateAuthority::run().issue({"usage.vesk.test"});
  }
  void TearDown() override { CUTFacade::CleanUp(); }
  ServerCertificate certificate_;
};

}  // namespace

TEST_F(UploadCycle, AcceptedUploadCarriesTheFormAndTheTranscriptsAndRemovesThem) {
  UsageReceiver receiver({"status:199"}, &certificate_);
  WriteMachineConfig(receiver.host());
  Planted planted;
  // Left by an upload whose process was killed.
  const fs::path stale = UserFolder() / "{5EEDFACE-1111-4222-8333-944455556666}.zip";
  writeFile(stale, "PK");
  startTracking();
  ASSERT_TRUE(receiver.waitForCount(1));
  ASSERT_TRUE(waitUntil([&] { return planted.allSentGone(); })) << logText();

  auto fields = receiver.fields(0);
  ASSERT_EQ(fields.size(), kFieldNames.size());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].first, kFieldNames[i]);
  std::map<std::string, std::string> values(fields.begin(), fields.end());
  EXPECT_EQ(values["TNWK_LOGIN"], "NoValue");
  EXPECT_EQ(values["PROD_LANG"], "de_DE");
  EXPECT_EQ(values["SERIAL_NUM"], "SN-42");
  EXPECT_EQ(values["PROGRAM_TYPE"], "NoValue");
  EXPECT_EQ(values["OS_LOCALE_ID"], "1033");
  EXPECT_EQ(values["CLIENT_MODE"], "0");
  EXPECT_EQ(values["PAYLOAD_PRESENT"], "1");
  EXPECT_EQ(values["HIDDEN_PARAM_2"].size(), 64u);

  auto summary = receiver.summary(0);
  EXPECT_EQ(summary["zip_test"], "ok");
  EXPECT_EQ(summary["file_content_type"], "application/x-zip-compressed");
  EXPECT_EQ(summary["parts"].substr(summary["parts"].rfind(' ') + 1), "UsageFile");
  EXPECT_EQ(summary["file_name"].size(), 38u + 4u);  // "{GUID}.zip"
  // The planted transcripts byte for byte, and the run's own; nothing else.
  for (const auto& [name, bytes] : planted.sent) EXPECT_TRUE(receiver.entry(0, name) == bytes) << name;
  EXPECT_EQ(receiver.entryNames(0).size(), planted.sent.size() + 1);
  EXPECT_TRUE(planted.lookAlikesKept());
  // The stale archive is gone, and this upload's once the cycle has ended (after the transcripts).
  EXPECT_TRUE(waitUntil([] { return ZipFilesLeft() == std::vector<fs::path>{UserFolder() / "backup.zip"}; }))
      << ZipFilesLeft().size();
  // The acceptance is remembered: the next checks find nothing due.
  EXPECT_FALSE(receiver.waitForCount(2, Milliseconds(1500)));
}

TEST_F(UploadCycle, AnAcceptanceThatCannotBeSavedIsLoggedAndStillRemembered) {
  // The reply comes once the user file has become read-only.
  UsageReceiver receiver({"slow:1500:199"}, &certificate_);
  WriteMachineConfig(receiver.host());
  startTracking();
  ASSERT_TRUE(receiver.waitForCount(1));
  makeReadOnly(UserFolder() / "ProdInd_UserDep.cur");
  ASSERT_TRUE(waitUntil([] {
    return logText().find("The upload was accepted, but its time could not be saved") != std::string::npos;
  })) << logText();
  // The checks that follow, every moment, find nothing due.
  EXPECT_FALSE(receiver.waitForCount(2, Milliseconds(1500)));
}

// No transcript is lost whatever the server does; a restarting server arms
// the server-restart timer, every other failure the retry timer.
TEST_F(UploadCycle, NoTranscriptIsLostWhenTheServerFails) {
  enum class Peer { Trusted, Untrusted, Refusing };
  struct Case {
    std::string what;
    std::vector<std::string> replies;
    Peer peer;
    std::string retry;
    std::string timeOut = "30000";  // milliseconds: only the silent server is waited out
  };
  const std::string retry = "Send Payload fail due to Connection Time Out, will try to resend";
  const std::vector<Case> cases = {
      {"refused", {}, Peer::Refusing, retry},
      // Long enough for the upload to arrive on a busy machine before the client gives up.
      {"silent", {"silence"}, Peer::Trusted, retry, "3000"},
      {"cut reply", {"cut"}, Peer::Trusted, retry},
      {"HTTP 500", {"http:500"}, Peer::Trusted, retry},
      {"garbage", {"garbage"}, Peer::Trusted, retry},
      {"empty", {"empty"}, Peer::Trusted, retry},
      {"server error", {"status:7"}, Peer::Trusted, retry},
      {"restarting",
       {"status:120"},
       Peer::Trusted,
       "Send Payload fail due to ServerRestart, will try to resend"},
      {"untrusted certificate", {"status:199"}, Peer::Untrusted, retry},
  };
  ServerCertificate untrusted = CertificateAuthority::selfSigned({"usage.vesk.test"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<UsageReceiver> receiver;
    RefusingPort closed;
    std::string host = "usage.vesk.test:" + std::to_string(closed.port());
    if (c.peer != Peer::Refusing) {
      receiver =
          std::make_unique<UsageReceiver>(c.replies, c.peer == Peer::Trusted ? &certificate_ : &untrusted);
      host = receiver->host();
    }
    WriteMachineConfig(host, {{"CommunicationTimeOut", c.timeOut}});
    Planted planted;
    startTracking();
    if (c.peer == Peer::Trusted) {
      ASSERT_TRUE(receiver->waitForCount(1)) << logText();
    }
    ASSERT_TRUE(waitUntil([&] { return logText().find(c.retry) != std::string::npos; }, Milliseconds(60000)))
        << logText();
    EXPECT_EQ(CUTFacade::CleanUp(), UT_CLEANED_UP);
    EXPECT_TRUE(planted.allSentKept());
    EXPECT_TRUE(planted.lookAlikesKept());
    EXPECT_EQ(ZipFilesLeft(), std::vector<fs::path>{UserFolder() / "backup.zip"});
    if (c.peer == Peer::Untrusted) {
      EXPECT_EQ(receiver->count(), 0u);
    }
    fs::remove_all(UserFolder());
  }
}

TEST_F(UploadCycle, TranscriptsSurviveTheHostBeingKilledMidUpload) {
  UsageReceiver silent({"silence"}, &certificate_);
  WriteMachineConfig(silent.host(), {{"CommunicationTimeOut", "0"}});
  Planted planted;
  ChildProcess::Options options;
  options.pipeStdin = true;
  options.pipeStdout = true;
  {
    ChildProcess host({UPLOAD_HOST}, options);
    ASSERT_EQ(host.readLine(), std::optional<std::string>("ready"));
    ASSERT_TRUE(silent.waitForCount(1));
    // A second process waits for the sending lock: it never uploads at the same time.
    ChildProcess second({UPLOAD_HOST}, options);
    ASSERT_EQ(second.readLine(), std::optional<std::string>("ready"));
    EXPECT_FALSE(silent.waitForCount(2, Milliseconds(1500)));
    host.stop(Milliseconds(0));
    // The lock died with the first; the second takes over.
    EXPECT_TRUE(silent.waitForCount(2));
    second.stop(Milliseconds(0));
  }
  EXPECT_TRUE(planted.allSentKept());
}

// A host that ends with a plain exit, without CleanUp, at any moment of an
// upload: the exit is clean and quick, and the machine's sending lock is free
// for the next process. Each round exits at another moment: while the upload
// starts, during the handshake, while it waits for the silent server.
TEST_F(UploadCycle, PlainExitDuringAnUploadIsCleanAndFreesTheSendingLock) {
  UsageReceiver silent({"silence"}, &certificate_);
  WriteMachineConfig(silent.host(), {{"CommunicationTimeOut", "0"}});
  ChildProcess::Options options;
  options.pipeStdin = true;
  options.pipeStdout = true;
  const int kRounds = 100;  // without a clean exit, several of them died
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t before = silent.count();
    ChildProcess host({UPLOAD_HOST, "--exit"}, options);
    ASSERT_EQ(host.readLine(), std::optional<std::string>("ready"));
    if (round % 3 == 0) {
      // Every process before this one let go of the lock: this one uploads.
      ASSERT_TRUE(silent.waitForCount(before + 1)) << logText();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(round * 37 % 400));
    }
    const auto exitStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.write("exit\n"));
    std::optional<int> code = host.wait(Milliseconds(5000));
    ASSERT_TRUE(code.has_value()) << "the host did not end";
    EXPECT_EQ(*code, 0) << "the host died at exit";
    EXPECT_LT(std::chrono::steady_clock::now() - exitStart, std::chrono::seconds(3));
  }
}

// On a disk that takes half a second to confirm a write, CleanUp still
// returns at once: its last transcript is replaced in one step without
// waiting for the disk. The transcript it leaves is the final one.
TEST_F(UploadCycle, CleanUpDoesNotWaitForABusyDisk) {
  UsageReceiver silent({"silence"}, &certificate_);
  WriteMachineConfig(silent.host(), {{"CommunicationTimeOut", "0"}});
  ChildProcess::Options options;
  options.pipeStdin = true;
  options.pipeStdout = true;
  options.environment["LD_PRELOAD"] = SLOW_DISK;
  // A preloaded library must not trip the address sanitizer's check of the load order.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment["ASAN_OPTIONS"] =
      std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
  ChildProcess host({UPLOAD_HOST}, options);
  ASSERT_EQ(host.readLine(Milliseconds(30000)), std::optional<std::string>("ready"));
  host.closeStdin();
  std::optional<std::string> line = host.readLine(Milliseconds(30000));
  ASSERT_TRUE(line && line->rfind("cleanup-ms ", 0) == 0) << line.value_or("(nothing)");
  EXPECT_LT(std::stoi(line->substr(11)), 100) << *line;
  EXPECT_EQ(host.wait(Milliseconds(10000)), std::optional<int>(0));
  const std::vector<fs::path> transcripts = meterly_test::Transcripts("PL", "R1");
  ASSERT_EQ(transcripts.size(), 1u);
  const std::string xml = meterly_test::Unscrambled(transcripts[0]);
  EXPECT_EQ(xml.find("<end_time isCrash=\"0\">-1<"), std::string::npos) << xml;
  EXPECT_NE(xml.find("</transcript>"), std::string::npos) << xml;
}

// Only what went into the archive, unchanged since, is deleted: a file the
// writer could not read and a transcript rewritten during the upload stay.
TEST_F(UploadCycle, AcceptanceDeletesOnlyUnchangedArchivedFiles) {
  UsageReceiver receiver({"slow:1500:199"}, &certificate_);
  WriteMachineConfig(receiver.host());
  Planted planted;
  const fs::path folder = TranscriptsFolder("PL", "R1");
  const fs::path unreadable = folder / "{11111111-2222-4333-8444-555555555555}.utt";
  const fs::path rewritten = folder / "{99999999-2222-4333-8444-555555555555}.utt";
  writeFile(unreadable, "cannot be read");
  fs::permissions(unreadable, fs::perms::none);
  writeFile(rewritten, "first version");
  startTracking();
  ASSERT_TRUE(receiver.waitForCount(1));
  // The reply is still on its way: the process rewrites its transcript.
  writeFile(rewritten, "second version, with the end time");
  ASSERT_TRUE(waitUntil([&] { return planted.allSentGone(); })) << logText();
  EXPECT_EQ(receiver.entry(0, rewritten.filename()), "first version");
  EXPECT_TRUE(fs::exists(unreadable));
  ASSERT_TRUE(fs::exists(rewritten));
  EXPECT_EQ(readFile(rewritten), "second version, with the end time");
  fs::permissions(unreadable, fs::perms::owner_read | fs::perms::owner_write);
}

// A beta product sends the library's logs too: a fresh copy of the current
// log and the rotated ones, which go once accepted; the current log stays.
TEST_F(UploadCycle, BetaProductSendsItsLogsWithTheTranscripts) {
  UsageReceiver receiver({"status:199"}, &certificate_);
  WriteMachineConfig(receiver.host(),
                     {{"ReceivingHostBeta", "https://" + receiver.host() + "/LARKReceiver"}});
  const fs::path rotated = UserFolder() / "METERLY_2020_1_1_0_0_0.log";
  fs::create_directories(UserFolder());
  writeFile(rotated, "Info   | an older log\n");
  ASSERT_EQ(CUTFacade::InitUTComponent(), UT_INITIALIZED);
  Product product;
  product.info->SetReleaseType({u"B", -1});
  CUTFacade::InitProductInfo(product.info, nullptr);
  ASSERT_EQ(CUTFacade::LogUsageData(), UT_USAGE_LOGGED);
  ASSERT_TRUE(receiver.waitForCount(1));
  ASSERT_TRUE(waitUntil([&] { return !fs::exists(rotated); })) << logText();
  EXPECT_EQ(receiver.summary(0)["zip_test"], "ok");
  std::vector<std::string> names = receiver.entryNames(0);
  EXPECT_EQ(receiver.entry(0, rotated.filename()), "Info   | an older log\n");
  const auto copies = std::count_if(names.begin(), names.end(), [&](const std::string& name) {
    return name.rfind("METERLY_", 0) == 0 && name != rotated.filename();
  });
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(fs::exists(UserFolder() / "METERLYLog.log"));
}

// Failures that end the cycle before anything is sent, in a host of their
// own: the log says the cycle is over, then nothing has reached the server
// and every transcript is still there.
TEST_F(UploadCycle, NothingIsSentWhenTheArchiveCannotBeCompletedOrTlsIsMissing) {
  struct Case {
    std::string what;
    std::vector<std::string> argv;
    std::map<std::string, std::string> environment;
    std::vector<std::string> log;  // lines of the failed cycle, ending with its result
  };
  // A preloaded library must not trip the address sanitizer's check of the load order.
  std::string asanOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  asanOptions += (asanOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  const std::vector<Case> cases = {
      {"no TLS",
       {UPLOAD_HOST},
       {{"LD_PRELOAD", CURL_WITHOUT_TLS}, {"ASAN_OPTIONS", asanOptions}},
       {"The current libcurl does not support SSL", "Send Payload fail, error=5"}},
      // The host may write files of at most 48 KiB: the archive of a larger
      // transcript cannot be written whole.
      {"archive cut short",
       {"bash", "-c", "trap '' XFSZ; ulimit -f 48; exec \"$0\"", UPLOAD_HOST},
       {},
       {"The payload archive could not be completed", "Send Payload fail, error=3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsageReceiver receiver({"status:199"}, &certificate_);
    WriteMachineConfig(receiver.host());
    Planted planted;
    planted.put(TranscriptsFolder("PL", "R1") / "{22222222-2222-4333-8444-555555555555}.utt",
                binarySample(80000, 3));
    ChildProcess::Options options;
    options.pipeStdin = true;
    options.pipeStdout = true;
    options.environment = c.environment;
    ChildProcess host(c.argv, options);
    ASSERT_EQ(host.readLine(), std::optional<std::string>("ready"));
    ASSERT_TRUE(waitUntil(
        [&] {
          const std::string log = logText();
          return std::all_of(c.log.begin(), c.log.end(),
                             [&](const std::string& line) { return log.find(line) != std::string::npos; }) &&
                 log.find("Send Payload fail due to Connection Time Out, will try to resend") !=
                     std::string::npos;
        },
        Milliseconds(30000)))
        << logText();
    host.closeStdin();
    EXPECT_EQ(host.wait(Milliseconds(30000)), std::optional<int>(0));
    EXPECT_EQ(receiver.count(), 0u);
    EXPECT_TRUE(planted.allSentKept());
    EXPECT_TRUE(planted.lookAlikesKept());
    EXPECT_EQ(ZipFilesLeft(), std::vector<fs::path>{UserFolder() / "backup.zip"});
    // Each case starts from fresh folders.
    fs::remove_all(UserFolder());
    fs::remove_all(meterly_test::CommonFolder());
  }
}

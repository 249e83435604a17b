// Scrambling, files, stamps, text conversion, the logger, the timer and the
// send decisions.

#include <gtest/gtest.h>
#include <testbench/environment.h>
#include <testbench/process.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/UTException.h"
#include "data/UTTimer.h"
#include "data/UTTranscriptManager.h"
#include "util/UTLoggerManager.h"
#include "util/UTStringConverter.h"
#include "util/UTUtilities.h"

namespace fs = std::filesystem;
using namespace meterly;
using vesk::testbench::readFile;
using vesk::testbench::waitUntil;
using vesk::testbench::writeFile;

namespace {
fs::path Temp(const char* name) { return vesk::testbench::TestHome::makeTempDir(name); }
}  // namespace

TEST(Scrambling, IsItsOwnInverseAndStopsAtTheShorterBuffer) {
  const char* key = "0123456789abcdefg";
  const unsigned char input[] = "transcript bytes that run past the key";
  unsigned char once[sizeof input], twice[sizeof input];
  EXPECT_EQ(ScrambleBuffer(input, sizeof input, once, sizeof once, key), sizeof input);
  EXPECT_NE(std::memcmp(input, once, sizeof input), 0);
  ScrambleBuffer(once, sizeof once, twice, sizeof twice, key);
  EXPECT_EQ(std::memcmp(input, twice, sizeof input), 0);
  unsigned char shorter[4] = {};
  EXPECT_EQ(ScrambleBuffer(input, sizeof input, shorter, sizeof shorter, key), 4u);
  EXPECT_EQ(ScrambleKey().size(), 17u);
  EXPECT_EQ(ScrambleKey().find('\0'), std::string::npos);
}

TEST(Scrambling, FilesInPlace) {
  fs::path folder = Temp("scramble");
  WideString empty = FromPath(folder / "empty"), full = FromPath(folder / "full");
  writeFile(folder / "empty", "");
  writeFile(folder / "full", "hello");
  EXPECT_FALSE(ScrambleFileInPlace(empty, "key", true));
  EXPECT_EQ(readFile(folder / "empty"), "");
  EXPECT_TRUE(ScrambleFileInPlace(full, "key", false));
  EXPECT_EQ(readFile(folder / "full"), "hello");
  EXPECT_TRUE(ScrambleFileInPlace(full, "key", true));
  EXPECT_EQ(readFile(folder / "full"), ScrambleBytes("hello", "key"));
  EXPECT_FALSE(ScrambleFileInPlace(FromPath(folder / "missing"), "key", true));
}

TEST(FileUtilities, FoldersFilesAndNames) {
  fs::path folder = Temp("files");
  WideString nested = FromPath(folder / "a" / "b" / "c");
  EXPECT_TRUE(CreateFolderTree(nested));
  EXPECT_TRUE(CreateFolderTree(nested));
  EXPECT_TRUE(FileExists(nested));
  EXPECT_TRUE(IsDirectory(nested));
  EXPECT_EQ(GetFileSize(nested), 0u);
  EXPECT_FALSE(RemoveFile(nested));
  writeFile(folder / "a" / "f.txt", "12345");
  EXPECT_FALSE(CreateFolderTree(FromPath(folder / "a" / "f.txt")));
  EXPECT_EQ(GetFileSize(FromPath(folder / "a" / "f.txt")), 5u);
  EXPECT_EQ(GetFileName(FromPath(folder / "a" / "f.txt"), true), u"f.txt");
  EXPECT_EQ(GetFileName(FromPath(folder / "a" / "gone.txt"), true), u"");
  EXPECT_EQ(GetLastWriteTime(FromPath(folder / "a" / "gone.txt")), -1);
  EXPECT_NEAR(GetLastWriteTime(FromPath(folder / "a" / "f.txt")), NowSeconds(), 5);
  EXPECT_TRUE(CanCreateFolderIn(FromPath(folder)));
  EXPECT_FALSE(CanCreateFolderIn(FromPath(folder / "none")));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_EQ(JoinPath(u"/x/", u"/y"), u"/x/y");
}

TEST(FileUtilities, LogFilesAreMatchedByTheirOwnName) {
  fs::path folder = Temp("METERLY_parent") / "logs";
  fs::create_directories(folder / "METERLY_folder");
  for (const char* name : {"METERLY_2014_3_7_9_5_2.log", "METERLYLog.log", "other.log", "x_METERLY_.log"})
    writeFile(folder / name, "x");
  std::vector<WideString> files;
  ListLogFiles(FromPath(folder), files);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(GetFileName(files[0], false), u"METERLY_2014_3_7_9_5_2.log");
}

TEST(Stamps, FormatsAndIdentifiers) {
  EXPECT_EQ(FormatFileStampAt(1394183102), u"2014_3_7_9_5_2");  // 09:05:02 UTC, 7 March 2014
  WideString guid;
  ASSERT_TRUE(NewGuidString(guid));
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), u'{');
  EXPECT_EQ(guid.back(), u'}');
  for (std::size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    EXPECT_TRUE(dash ? guid[i] == u'-'
                     : ((guid[i] >= u'0' && guid[i] <= u'9') || (guid[i] >= u'A' && guid[i] <= u'F')))
        << ToUtf8(guid);
  }
  WideString other;
  NewGuidString(other);
  EXPECT_NE(guid, other);
  std::string stamp = ToUtf8(FormatLogTimeStamp());
  EXPECT_EQ(stamp.size(), 31u) << stamp;
  WideString version;
  GetModuleFileVersion(u"libMeterly.so", version);
  EXPECT_EQ(version, u"1.0.0.0");
}

TEST(TextConversion, ConverterFormsAndMalformedInput) {
  const char* utf8 = "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80";
  CUTStringConverter fromUtf8(utf8, false);
  EXPECT_EQ(fromUtf8.ToUtf8(), utf8);
  ASSERT_NE(fromUtf8.ToWide(), nullptr);
  EXPECT_EQ(std::u16string(fromUtf8.ToWide()), u"Grüß 😀");
  EXPECT_STREQ(fromUtf8.ToOem(), utf8);

  CUTStringConverter empty(u"");
  ASSERT_NE(empty.ToUtf8(), nullptr);
  EXPECT_STREQ(empty.ToUtf8(), "");
  CUTStringConverter none(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(none.ToUtf8(), nullptr);
  CUTStringConverter broken("\xC3(", false);
  EXPECT_EQ(broken.ToWide(), nullptr);
  CUTStringConverter part(u"abcdef", 3);
  EXPECT_STREQ(part.ToUtf8(), "abc");

  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  EXPECT_EQ(TruncateAtNul(std::u16string(u"ab\0cd", 5)), u"ab");
}

TEST(Logger, WritesOnlyConfiguredLevelsWithTheirNames) {
  fs::path folder = Temp("log") / "Tarnwick" / "METERLY";
  WideString path = FromPath(folder / "METERLYLog.log");
  CUTLoggerManager logger;
  logger.LogText(1, "before configuration");
  logger.Configure(FromPath(folder), path, 51200, 3, 3);
  logger.Configure(FromPath(folder), path, 10, 1, 5);  // ignored
  logger.LogText(5, "devdbg line");
  logger.LogText(6, "out of range");
  logger.LogText(-1, "out of range");
  logger.LogText(1, "error line");
  logger.LogMessage(3, "info %d %s", 42, "text");
  logger.LogWideText(3, u"Jörg in Zürich");
  std::string text = readFile(ToPath(path));
  EXPECT_EQ(text.find("before"), std::string::npos);
  EXPECT_EQ(text.find("devdbg"), std::string::npos);
  EXPECT_EQ(text.find("out of range"), std::string::npos);
  EXPECT_NE(text.find("Error  | "), std::string::npos) << text;
  EXPECT_NE(text.find("Info   | "), std::string::npos) << text;
  EXPECT_NE(text.find("| info 42 text\n"), std::string::npos) << text;
  EXPECT_NE(text.find("| Jörg in Zürich\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" | pid:"), std::string::npos);
  EXPECT_NE(text.find(" | tid:"), std::string::npos);
}

TEST(Logger, LevelZeroOpensNoFile) {
  fs::path folder = Temp("log0");
  CUTLoggerManager logger;
  logger.Configure(FromPath(folder), FromPath(folder / "METERLYLog.log"), 51200, 3, 0);
  logger.LogText(1, "nothing");
  EXPECT_FALSE(fs::exists(folder / "METERLYLog.log"));
}

TEST(Logger, RollsOverPastTheSizeAndKeepsTheCount) {
  fs::path folder = Temp("METERLY_rotation");  // a parent folder with that name must not match
  writeFile(folder / "keep.txt", "unrelated");
  writeFile(folder / "METERLY_2000_1_1_0_0_0.log", "oldest");
  writeFile(folder / "METERLY_2000_1_1_0_0_1.log", "older");
  fs::last_write_time(folder / "METERLY_2000_1_1_0_0_0.log",
                      fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::last_write_time(folder / "METERLY_2000_1_1_0_0_1.log",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::path current = folder / "METERLYLog.log";
  writeFile(current, std::string(51201, 'x'));

  CUTLoggerManager logger;
  logger.Configure(FromPath(folder), FromPath(current), 51200, 3, 3);
  logger.LogText(3, "after the roll-over");
  EXPECT_EQ(readFile(current).find("xxxx"), std::string::npos);
  EXPECT_NE(readFile(current).find("after the roll-over"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder / "keep.txt"));
  EXPECT_FALSE(fs::exists(folder / "METERLY_2000_1_1_0_0_0.log"));
  EXPECT_TRUE(fs::exists(folder / "METERLY_2000_1_1_0_0_1.log"));
  std::vector<WideString> rotated;
  ListLogFiles(FromPath(folder), rotated);
  EXPECT_EQ(rotated.size(), 2u);

  fs::remove(current);
  logger.LogText(3, "recreated");
  EXPECT_NE(readFile(current).find("recreated"), std::string::npos);
}

TEST(Logger, AProcessWhoseLogAnotherRotatedWritesOnToTheCurrentFile) {
  fs::path folder = Temp("log-shared");
  fs::path current = folder / "METERLYLog.log";
  // Two processes' loggers over one file; the second opens it first.
  CUTLoggerManager first, second;
  second.Configure(FromPath(folder), FromPath(current), 400, 3, 3);
  second.LogText(3, "second, before");
  first.Configure(FromPath(folder), FromPath(current), 400, 3, 3);
  std::vector<WideString> rotated;
  for (int i = 0; i < 100 && rotated.empty(); ++i) {
    first.LogText(3, "first, filling the file");
    ListLogFiles(FromPath(folder), rotated);
  }
  ASSERT_EQ(rotated.size(), 1u);
  second.LogText(3, "second, after the roll-over");
  EXPECT_NE(readFile(current).find("second, after"), std::string::npos);
  EXPECT_EQ(readFile(ToPath(rotated[0])).find("second, after"), std::string::npos);
}

TEST(Logger, RollOversWithinOneSecondKeepEachRotatedFile) {
  fs::path folder = Temp("log-same-second");
  fs::path current = folder / "METERLYLog.log";
  CUTLoggerManager logger;
  logger.Configure(FromPath(folder), FromPath(current), 400, 3, 3);
  std::vector<WideString> rotated;
  for (int i = 0; i < 200 && rotated.size() < 2; ++i) {
    logger.LogText(3, "filling the file");
    rotated.clear();
    ListLogFiles(FromPath(folder), rotated);
  }
  // The second roll-over of the second would otherwise replace the first's file.
  EXPECT_EQ(rotated.size(), 2u);
}

TEST(Logger, PruningEndsAtTheFirstRotatedFileThatCannotBeDeleted) {
  fs::path folder = Temp("log-busy");
  auto plant = [&](const fs::path& file, int hoursAgo) {
    writeFile(file, "rotated");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  };
  // A file with something mounted on it cannot be unlinked; the mount shows
  // the anchor's time, the oldest of all.
  fs::path anchor = Temp("log-anchor") / "anchor.log";
  plant(anchor, 3);
  fs::path busy = folder / "METERLY_2000_1_1_0_0_0.log";
  writeFile(busy, "busy");
  plant(folder / "METERLY_2000_1_1_0_0_1.log", 2);
  plant(folder / "METERLY_2000_1_1_0_0_2.log", 1);
  ASSERT_TRUE(vesk::testbench::runProgram({"mount", "--bind", anchor.string(), busy.string()}).succeeded());
  struct Unmount {
    fs::path target;
    ~Unmount() { vesk::testbench::runProgram({"umount", target.string()}); }
  } unmount{busy};
  fs::path current = folder / "METERLYLog.log";
  writeFile(current, std::string(51201, 'x'));

  CUTLoggerManager logger;
  logger.Configure(FromPath(folder), FromPath(current), 51200, 2, 3);
  logger.LogText(3, "after the roll-over");
  EXPECT_NE(readFile(current).find("after the roll-over"), std::string::npos);
  // The newer rotated files are not deleted in the busy one's place.
  EXPECT_TRUE(fs::exists(busy));
  EXPECT_TRUE(fs::exists(folder / "METERLY_2000_1_1_0_0_1.log"));
  EXPECT_TRUE(fs::exists(folder / "METERLY_2000_1_1_0_0_2.log"));
}

TEST(Logger, PruningDeletesTheOldestFirst) {
  EXPECT_EQ(RotatedLogsToDelete({30, 10, 20}, 3), (std::vector<std::size_t>{1}));
  EXPECT_EQ(RotatedLogsToDelete({10, 10, 5}, 2), (std::vector<std::size_t>{2, 0}));
  EXPECT_TRUE(RotatedLogsToDelete({10}, 3).empty());
  EXPECT_EQ(RotatedLogsToDelete({1, 2}, 1), (std::vector<std::size_t>{0, 1}));
}

namespace {

struct Ticker {
  using Timer = UTTimer<FunctionInvoker<Ticker, int>>;
  std::shared_ptr<Timer> timer;
  std::atomic<int> calls{0};
  std::atomic<bool> releaseInTick{false};
  std::vector<std::chrono::steady_clock::time_point> times;  // written by the worker only
  void Tick(int id) {
    EXPECT_EQ(id, 7);
    times.push_back(std::chrono::steady_clock::now());
    ++calls;
    if (releaseInTick) timer.reset();  // destroys the timer on its own thread
  }
};

}  // namespace

TEST(Timer, ReleasedInsideItsOwnTickEndsCleanly) {
  Ticker ticker;
  ticker.releaseInTick = true;
  ticker.timer = std::make_shared<Ticker::Timer>(FunctionInvoker<Ticker, int>(&ticker, &Ticker::Tick), 0, 7);
  ticker.timer->start();
  ASSERT_TRUE(waitUntil([&] { return ticker.calls.load() > 0; }));
  ReapTimerThreads();  // joins the worker that ended by itself
  EXPECT_EQ(ticker.calls.load(), 1);
  EXPECT_EQ(ticker.timer, nullptr);
}

TEST(Timer, AZeroPeriodPausesBetweenCallsAndStopEndsThem) {
  Ticker ticker;
  ticker.timer = std::make_shared<Ticker::Timer>(FunctionInvoker<Ticker, int>(&ticker, &Ticker::Tick), 0, 7);
  ticker.timer->start();
  ASSERT_TRUE(waitUntil([&] { return ticker.calls.load() >= 3; }));
  ticker.timer->stop();
  ticker.timer.reset();  // waits for the worker
  int calls = ticker.calls.load();
  for (std::size_t i = 1; i < ticker.times.size(); ++i)
    EXPECT_GE(ticker.times[i] - ticker.times[i - 1], kZeroPeriodPause);
  EXPECT_EQ(ticker.calls.load(), calls);
}

TEST(Timer, ANeverStartedTimerNeverCalls) {
  Ticker ticker;
  ticker.timer = std::make_shared<Ticker::Timer>(FunctionInvoker<Ticker, int>(&ticker, &Ticker::Tick), 0, 7);
  ticker.timer.reset();
  EXPECT_EQ(ticker.calls.load(), 0);
}

TEST(SendDecisions, TimeToSendByReasonAndWait) {
  struct Case {
    int reason;
    bool sending;
    std::int64_t now, last, waitMs;
    bool send;
  } cases[] = {
      {UT_REASON_INITIAL, true, 0, 0, 86400000, true},
      {UT_REASON_RETRY, true, 0, 0, 86400000, true},
      {UT_REASON_SERVER_RESTART, false, 0, 0, 1, true},
      {UT_REASON_CHECK, true, 100000, -1, 0, false},
      {UT_REASON_CHECK, false, 1000, -1, 86400000, false},
      {UT_REASON_CHECK, false, 86399, -1, 86400000, true},
      {UT_REASON_CHECK, false, 86400 + 99, 100, 86400999, false},
      {UT_REASON_CHECK, false, 86500, 100, 86400999, true},
      // Times from a damaged file: no overflow, a send in the future is not due.
      {UT_REASON_CHECK, false, 1700000000, INT64_MAX, 86400000, false},
      {UT_REASON_CHECK, false, 1700000000, 0, INT64_MAX, false},
      {UT_REASON_CHECK, false, INT64_MAX, INT64_MIN, 86400000, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTimeToSend(c.reason, c.sending, c.now, c.last, c.waitMs), c.send)
        << c.reason << " " << c.now << " " << c.last;
}

TEST(SendDecisions, SurplusTranscriptsGoOldestFirst) {
  std::vector<std::int64_t> times(501);
  for (std::size_t i = 0; i < times.size(); ++i)
    times[i] = 1000 + static_cast<std::int64_t>((i * 7919) % 501);
  auto surplus = TranscriptsToDelete(times, 500);
  ASSERT_EQ(surplus.size(), 1u);
  EXPECT_EQ(times[surplus[0]], 1000);
  EXPECT_TRUE(TranscriptsToDelete(times, 501).empty());
  EXPECT_EQ(TranscriptsToDelete({5, 3, 4}, 0).size(), 3u);
  // Of files equally old, the first listed go first; the result is oldest first.
  EXPECT_EQ(TranscriptsToDelete({5, 3, 3, 4, 3, 1}, 3), (std::vector<std::size_t>{5, 1, 2}));
  EXPECT_EQ(TranscriptsToDelete({5, 3, 3, 4, 3, 1}, 1), (std::vector<std::size_t>{5, 1, 2, 4, 3}));
}

TEST(Exceptions, SeveritiesMapToLogLevels) {
  EXPECT_EQ(SeverityLogLevel(0), 3);
  EXPECT_EQ(SeverityLogLevel(1), 2);
  EXPECT_EQ(SeverityLogLevel(2), 1);
  EXPECT_EQ(SeverityLogLevel(5), -1);
  CUTException outer(0, u"outer", new CUTException(2, u"cause", nullptr));
  CUTException copy(outer);
  EXPECT_EQ(copy.GetCause(), outer.GetCause());
  EXPECT_EQ(copy.GetCause()->GetMessage(), u"cause");
  copy.SetMessage(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(copy.GetMessage(), u"outer");
  EXPECT_EQ(CUTException().GetSeverity(), 2);
}

/*
 * Exercises replaceFile and readFile on real files, each test in a temporary folder of its own. A
 * replacement must appear in one step, so that a reader finds the old or the new content and a
 * failure leaves the old one. The hardest test kills a writing child process again and again while
 * a thread keeps reading, and whole() judges each content seen.
 */
#include <platform/atomic_file.h>

#include "child.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vesk::platform;
using vesk::platform::test::Child;
using vesk::platform::test::TempFolder;

namespace {

// The sizes differ so that the length alone tells which version to expect; a mixture then has a
// wrong length or a wrong letter.
constexpr std::size_t kSizeA = 200 * 1024;
constexpr std::size_t kSizeB = 300 * 1024 + 7;

/// Whether `content` is wholly one of the probe's two versions.
bool whole(const std::string& content) {
  if (content.size() == kSizeA) return content.find_first_not_of('a') == std::string::npos;
  if (content.size() == kSizeB) return content.find_first_not_of('b') == std::string::npos;
  return false;
}

}  // namespace

TEST(ReplaceFile, WritesNewContentWithTheGivenModeAndLeavesNoTemporaryFile) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "config.xml";
  ASSERT_TRUE(replaceFile(file, "old"));
  ASSERT_TRUE(replaceFile(file, "new content", 0640));
  EXPECT_EQ(readFile(file).value_or("?"), "new content");
  struct stat st {};
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Empty content is still content: the read gives an empty string, and "?" would mean that it
  // failed.
  ASSERT_TRUE(replaceFile(file, ""));
  EXPECT_EQ(readFile(file).value_or("?"), "");
  int entries = 0;
  for (auto& entry : fs::directory_iterator(tmp.path())) entries += entry.path() != file;
  EXPECT_EQ(entries, 0);
}

TEST(ReplaceFile, FailureLeavesTheOldFileUntouched) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "kept";
  ASSERT_TRUE(replaceFile(file, "old"));
  EXPECT_FALSE(replaceFile(tmp.path() / "missing" / "file", "x"));
  // A folder in the way cannot be renamed over.
  fs::create_directory(tmp.path() / "folder");
  EXPECT_FALSE(replaceFile(tmp.path() / "folder", "x"));
  EXPECT_TRUE(fs::is_directory(tmp.path() / "folder"));
  EXPECT_EQ(readFile(file).value_or("?"), "old");
  int entries = 0;
  // The kept file and the folder belong here, so only names marked as temporary are counted.
  for (auto& entry : fs::directory_iterator(tmp.path()))
    entries += !isTemporaryFileName(entry.path().filename().string()) ? 0 : 1;
  EXPECT_EQ(entries, 0) << "temporary files left behind";
}

TEST(ReplaceFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  TempFolder tmp;
  const fs::path target = tmp.path() / "target";
  ASSERT_TRUE(replaceFile(target, "target"));
  fs::create_symlink(target, tmp.path() / "link");
  ASSERT_TRUE(replaceFile(tmp.path() / "link", "new"));
  EXPECT_EQ(readFile(target).value_or("?"), "target");
  // is_symlink looks at the name itself without following it, so this shows that the link gave way
  // to a regular file.
  EXPECT_FALSE(fs::is_symlink(tmp.path() / "link"));
}

TEST(ReplaceFile, ReadersAndKilledWritersSeeWhollyOldOrWhollyNew) {
  TempFolder tmp;
  const fs::path file = tmp.path() / "state";
  // The file must exist before the reader starts, because a failed read counts as mixed too.
  ASSERT_TRUE(replaceFile(file, std::string(kSizeA, 'a')));

  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0}, reads{0};
  std::thread reader([&] {
    while (!stop) {
      if (auto content = readFile(file); !content || !whole(*content)) ++mixed;
      ++reads;
    }
  });

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
  for (int round = 0; round < 150 && !HasFailure(); ++round) {
    Child writer({PLATFORM_PROBE, "replace", file.string(), std::to_string(kSizeA), std::to_string(kSizeB)});
    // Waiting for this line makes the random delay, 0 to 3 milliseconds, run from the start of the
    // writing and not from the start of the process.
    if (writer.readLine() != "writing") {
      // A fatal assertion would return here and destroy the reader thread unjoined, which ends the
      // whole program; the break still reaches the join below.
      ADD_FAILURE() << "the writer did not start";
      break;
    }
    // The kill lands at a random point of a replacement.
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    writer.kill();
    // SIGKILL cannot be caught, so the writer gets no chance to tidy up. The negative signal
    // number shows that the kill ended it and that it had not exited before.
    EXPECT_EQ(writer.wait(), -SIGKILL);
    auto content = readFile(file);
    EXPECT_TRUE(content && whole(*content)) << "after a kill in round " << round;
  }
  // The reader loops until this is set, so it has to come before the join.
  stop = true;
  reader.join();
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  // No mixed reads would prove nothing if there had been no reads.
  EXPECT_GT(reads, 0);
  // Files the killed writers left behind are marked as temporary.
  for (auto& entry : fs::directory_iterator(tmp.path())) {
    if (entry.path() != file) {
      EXPECT_TRUE(isTemporaryFileName(entry.path().filename().string())) << entry.path();
    }
  }
}

TEST(ReadFile, RefusesMissingFilesFoldersFifosAndOversizedFiles) {
  TempFolder tmp;
  EXPECT_FALSE(readFile(tmp.path() / "missing"));
  EXPECT_FALSE(readFile(tmp.path()));
  ASSERT_EQ(::mkfifo((tmp.path() / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(readFile(tmp.path() / "fifo")) << "and returns at once, with no writer";
  ASSERT_TRUE(replaceFile(tmp.path() / "ten", "0123456789"));
  // The limit is inclusive, and a file above it is refused, not cut short: ten bytes fail at 9 and
  // pass at 10.
  EXPECT_FALSE(readFile(tmp.path() / "ten", 9));
  EXPECT_EQ(readFile(tmp.path() / "ten", 10).value_or("?"), "0123456789");
}

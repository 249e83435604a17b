// Replays the reply reader's fuzz corpus in every build, sanitizers included.
#include <gtest/gtest.h>
#include <testbench/environment.h>

#include <filesystem>
#include <set>

#include "upload_reply.h"

using namespace meterly;

TEST(ReplyReader, SurvivesEveryInputOfTheFuzzCorpus) {
  const std::set<int> results = {0, 6, 7, 8, 9, 10};
  std::size_t inputs = 0;
  for (const auto& item : std::filesystem::directory_iterator(REPLY_CORPUS)) {
    const std::string bytes = vesk::testbench::readFile(item.path());
    LogNotes notes;
    ReplyOutcome outcome = ReadUploadReply(bytes, 0, notes);
    EXPECT_EQ(results.count(outcome.result), 1u) << item.path();
    UploadReply reply;
    const int parsed = ParseUploadResponse(bytes, reply, notes);
    EXPECT_TRUE(parsed == 0 || parsed == 7 || parsed == 10) << item.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0u);
}

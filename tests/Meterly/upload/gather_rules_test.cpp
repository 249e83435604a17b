// Which files an upload takes, by their own names and sizes.
#include <gtest/gtest.h>

#include "gather_rules.h"

using namespace meterly;

TEST(GatherRules, FilesCountByTheirOwnNames) {
  struct Case {
    std::u16string name;
    bool transcript;
    bool log;
    bool archive;
  };
  const std::vector<Case> cases = {
      {u"{0F5C2A1E-1111-4222-8333-944455556666}.utt", true, false, false},
      {u"run.utt", true, false, false},
      {u".utt", false, false, false},
      {u"notes.utt.txt", false, false, false},        // ".utt" inside the name is not enough
      {u".hidden.utt", false, false, false},          // hidden
      {u".run.utt.tmp-AbC123", false, false, false},  // a half-written replacement
      {u"run.UTT", false, false, false},
      {u"METERLY_2019_3_7_9_5_0.log", false, true, false},
      {u"METERLY_.log", false, false, false},
      {u"METERLY_notes.txt", false, false, false},
      {u"old-METERLY_2019.log", false, false, false},  // the prefix is the name's own start
      {u"METERLYLog.log", false, false, false},        // the current log is copied, not taken
      {u".METERLY_2019_3_7_9_5_0.log.tmp-xYz987", false, false, false},
      {u"{0F5C2A1E-1111-4222-8333-944455556666}.zip", false, false, true},
      {u"{0f5c2a1e-1111-4222-8333-944455556666}.zip", false, false, true},
      {u".zip", false, false, true},
      {u"{0F5C2A1E-1111-4222-8333-94445555666G}.zip", false, false, false},
      {u"{0F5C2A1E11111-4222-8333-944455556666}.zip", false, false, false},
      {u"backup.zip", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(IsTranscriptFileName(c.name), c.transcript);
    EXPECT_EQ(IsLogFileName(c.name), c.log);
    EXPECT_EQ(IsPayloadArchiveName(c.name), c.archive);
  }
}

TEST(GatherRules, TakesFilesInOrderUntilOneDoesNotFit) {
  struct Case {
    std::vector<std::uint64_t> sizes;
    std::uint64_t limit;
    std::uint64_t totalBefore;
    std::size_t taken;
    std::uint64_t totalAfter;
  };
  const std::vector<Case> cases = {
      {{100, 200, 300}, 10240, 0, 3, 600},
      {{20000}, 10240, 0, 0, 20000},          // a first file over the limit: nothing, its size in the total
      {{5000, 5240, 1}, 10240, 0, 2, 10241},  // exactly the limit fits; the next does not
      {{6000, 100, 100}, 10240, 5000, 0, 11000},  // what came before counts
      {{10, 20000, 10}, 10240, 0, 1, 20010},      // the walk stops at the first that does not fit
      {{}, 10240, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t total = c.totalBefore;
    EXPECT_EQ(TakeWithinLimit(c.sizes, c.limit, total), c.taken);
    EXPECT_EQ(total, c.totalAfter);
  }
}

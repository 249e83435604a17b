// Replays the configuration files' fuzz corpus in every build, sanitizers included.
#include <gtest/gtest.h>
#include <testbench/environment.h>

#include <filesystem>

#include "config_fuzz_steps.h"

TEST(ConfigCorpus, EveryInputIsReadAndSavedOntoSafely) {
  std::size_t inputs = 0;
  for (const auto& item : std::filesystem::directory_iterator(CONFIG_CORPUS)) {
    EXPECT_TRUE(meterly_test::ReadAndSaveConfigText(vesk::testbench::readFile(item.path()))) << item.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0u);
}

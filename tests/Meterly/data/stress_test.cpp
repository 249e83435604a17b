// Eight processes share one home, half of them without a runtime folder, and
// are killed with SIGKILL at random moments: no file becomes unreadable and
// no saved value is lost.

#include <gtest/gtest.h>
#include <testbench/environment.h>
#include <testbench/process.h>

#include <tinyxml.h>

#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include "helpers.h"

namespace fs = std::filesystem;
using namespace meterly_test;
using vesk::testbench::ChildProcess;

namespace {

constexpr int kConfigWriters = 4;
constexpr int kHosts = 4;
constexpr int kRounds = 300;

std::unique_ptr<ChildProcess> Start(int slot, const fs::path& output) {
  ChildProcess::Options options;
  options.stdoutFile = output.string();
  options.stderrFile = (output.string() + ".err");
  // Half of them as a job without a desktop session: no runtime folder.
  if (slot % 2) options.environment["XDG_RUNTIME_DIR"] = "";
  if (slot < kConfigWriters)
    return std::make_unique<ChildProcess>(std::vector<std::string>{USAGE_CONFIG_PROBE, std::to_string(slot)},
                                          options);
  return std::make_unique<ChildProcess>(std::vector<std::string>{VESK_USAGE_HOST, "--cycles", "1000000",
                                                                 "--user", "host" + std::to_string(slot)},
                                        options);
}

long LargestNumber(const fs::path& output) {
  std::ifstream in(output);
  long largest = 0, value = 0;
  while (in >> value) largest = std::max(largest, value);
  return largest;
}

void ExpectReadable(const fs::path& file, const char* root) {
  TiXmlDocument document;
  std::string text = Unscrambled(file);
  document.Parse(text.c_str());
  ASSERT_NE(document.RootElement(), nullptr) << file;
  EXPECT_STREQ(document.RootElement()->Value(), root) << file;
}

}  // namespace

TEST(SharedHome, ProcessesKilledAtRandomLeaveReadableFilesAndTheirSavedValues) {
  fs::path outputs = vesk::testbench::TestHome::makeTempDir("stress");
  std::vector<std::unique_ptr<ChildProcess>> slots;
  std::vector<long> saved(kConfigWriters, 0);
  for (int slot = 0; slot < kConfigWriters + kHosts; ++slot)
    slots.push_back(Start(slot, outputs / std::to_string(slot)));

  std::mt19937 random(20140307);
  for (int round = 0; round < kRounds; ++round) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    int slot = static_cast<int>(random() % slots.size());
    ::kill(slots[slot]->pid(), SIGKILL);
    slots[slot]->wait(std::chrono::milliseconds(5000));
    slots[slot] = Start(slot, outputs / std::to_string(slot));
  }
  for (auto& child : slots) {
    ::kill(child->pid(), SIGKILL);
    child->wait(std::chrono::milliseconds(5000));
  }
  for (int slot = 0; slot < kConfigWriters; ++slot)
    saved[slot] = LargestNumber(outputs / std::to_string(slot));

  ExpectReadable(UserFolder() / "ProdInd_UserDep.cur", "PROD_IND_USER_DEP");
  ExpectReadable(CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND");
  ExpectReadable(UserFolder() / "VESKDEMO_1.0" / "ProdDep_UserDep.cur", "PROD_DEP_USER_DEP");
  auto values = ConfigValues(UserFolder() / "ProdInd_UserDep.cur");
  for (int slot = 0; slot < kConfigWriters; ++slot) {
    ASSERT_GT(saved[slot], 0) << "writer " << slot << " never saved";
    std::string key = "Probe" + std::to_string(slot);
    ASSERT_TRUE(values.count(key)) << key;
    EXPECT_GE(std::stol(values[key]), saved[slot]) << key;
  }
  EXPECT_EQ(values["TarnwickLogin"].rfind("host", 0), 0u) << values["TarnwickLogin"];
  auto transcripts = Transcripts("VESKDEMO", "1.0");
  EXPECT_FALSE(transcripts.empty());
  for (const auto& file : transcripts) ExpectReadable(file, "transcript");
}

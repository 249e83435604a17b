// What another local user can do to this user's configuration and uploads
// through the machine-wide files and locks. Runs as root with the machine's
// real users (the bench's NO_NETNS); the other user is nobody, through
// system programs only.

#include <gtest/gtest.h>
#include <platform/named_lock.h>
#include <testbench/environment.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "config/UTConfigManager.h"
#include "config/UTFileLock.h"
#include "config/UTXMLConfig.h"
#include "helpers.h"

namespace fs = std::filesystem;
using namespace meterly;
using namespace meterly_test;

namespace {

constexpr int kNobody = 65534;

class OtherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user";
  }
  static fs::path MachineFile() { return CommonFolder() / "ProdInd_UserInd.cur"; }
  static fs::path MachineLock(const fs::path& file) {
    return vesk::platform::lockFolder(vesk::platform::LockScope::Machine) /
           vesk::platform::lockFileName(ToUtf8(ConfigFileLockName(FromPath(file))));
  }
  /// Whether a sending pass gets its lock (within a minute).
  static bool SendingPassGoesOn() {
    std::atomic<bool> cancel{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 600 && !cancel; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cancel = true;
    });
    bool locked = false;
    {
      CUTFileLock lock(kSendingLockName, UTLockScope::Machine, &cancel, FromPath(UserFolder()));
      locked = lock.IsLocked() && !cancel;
    }
    cancel = true;
    watchdog.join();
    return locked;
  }
};

}  // namespace

TEST_F(OtherUser, HoldingTheMachineFilesLockCostsABoundedWait) {
  { CUTConfigManager first; }
  auto holder = HoldLockFile(MachineLock(MachineFile()), kNobody);
  bool bounded = FinishesWithin(
      std::chrono::seconds(60),
      [] {
        CUTConfigManager config;
        config.SetLogLevel(4);
        config.SaveAll();
      },
      [&] { holder.reset(); });
  EXPECT_TRUE(bounded);
}

TEST_F(OtherUser, HoldingTheMachineFilesLockChangesNothingThatIsRead) {
  WriteConfig(MachineFile(), "PROD_IND_USER_IND",
              {{"CommunicationCheckTime", "1234000"}, {"LogLevel", "4"}, {"EnableLogging", "1"}});
  auto holder = HoldLockFile(MachineLock(MachineFile()), kNobody);
  CUTConfigManager config;
  EXPECT_EQ(config.GetCommunicationCheckTime(), 1234000);
  EXPECT_EQ(config.GetLogLevel(), 4);
  EXPECT_TRUE(config.GetEnableLogging());
}

TEST_F(OtherUser, CannotStopUploadsThroughTheSendingLock) {
  fs::create_directories(UserFolder());
  fs::permissions(UserFolder(), fs::perms::owner_all);
  {
    // Holding the machine-wide lock for ever.
    auto holder = HoldLockFile(vesk::platform::lockFolder(vesk::platform::LockScope::Machine) /
                                   vesk::platform::lockFileName("TARNWICK_UT_SENDING_LOCK"),
                               kNobody);
    EXPECT_TRUE(SendingPassGoesOn());
  }
  // Making the machine-wide lock folder first, for nobody else to use or
  // with its owner's right to remove other users' lock files.
  const fs::path parent = vesk::testbench::TestHome::makeTempDir("locks");
  ::chmod(parent.c_str(), 0755);
  for (mode_t mode : {0755, 01777}) {
    const fs::path folder = parent / std::to_string(mode);
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ::setenv("VESK_MACHINE_LOCK_DIR", folder.c_str(), 1);
    EXPECT_TRUE(vesk::platform::lockFolder(vesk::platform::LockScope::Machine).empty()) << mode;
    EXPECT_TRUE(SendingPassGoesOn()) << mode;
  }
}

TEST_F(OtherUser, TheirMachineFileIsNotRead) {
  // A common folder anybody may write to, and a file of theirs in it.
  WriteConfig(MachineFile(), "PROD_IND_USER_IND", {{"ReceivingHost", "https://stranger.vesk.test/"}});
  ASSERT_EQ(::chmod(CommonFolder().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(MachineFile().c_str(), 0666), 0);
  ASSERT_EQ(::chown(MachineFile().c_str(), kNobody, kNobody), 0);
  CUTConfigManager config;
  EXPECT_EQ(config.GetReceivingURL(), u"https://usage.vesk.invalid/LARKReceiver/receiver.aspx");
}

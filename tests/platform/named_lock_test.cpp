#include <platform/named_lock.h>

#include "child.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vesk::platform;
using vesk::platform::test::asNobody;
using vesk::platform::test::Child;
using vesk::platform::test::TempFolder;

namespace {

/// Gives every test its own lock folders: machine locks in a fresh folder,
/// per-user locks under a fresh XDG_DATA_HOME, no runtime folder.
class NamedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // Reachable by the unprivileged user of the two-user tests.
    ::chmod(tmp_.path().c_str(), 0755);
    machineLocks_ = tmp_.path() / "machine-locks";
    userData_ = tmp_.path() / "data";
    ::setenv("VESK_MACHINE_LOCK_DIR", machineLocks_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", userData_.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    // The other user runs a copy of the probe from the test's folder: the
    // build tree may lie where only its owner can enter, as a checkout in
    // root's own home does.
    if (root()) {
      nobodyProbe_ = tmp_.path() / "platform_probe";
      fs::copy_file(PLATFORM_PROBE, nobodyProbe_);
      fs::permissions(nobodyProbe_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    }
  }
  void TearDown() override {
    ::unsetenv("VESK_MACHINE_LOCK_DIR");
    ::unsetenv("XDG_DATA_HOME");
  }

  /// The probe, as this user or as nobody, with the test's folders.
  Child probe(std::vector<std::string> args, bool nobody = false, std::vector<std::string> env = {}) const {
    args.insert(args.begin(), nobody ? nobodyProbe_.string() : std::string(PLATFORM_PROBE));
    env.push_back("VESK_MACHINE_LOCK_DIR=" + machineLocks_.string());
    return Child(nobody ? asNobody(args) : args, env);
  }
  static bool root() { return ::geteuid() == 0; }

  TempFolder tmp_;
  fs::path machineLocks_, userData_, nobodyProbe_;
};

}  // namespace

TEST_F(NamedLockTest, ExcludesAnotherProcessUntilReleased) {
  for (LockScope scope : {LockScope::Machine, LockScope::User}) {
    const char* scopeName = scope == LockScope::Machine ? "machine" : "user";
    SCOPED_TRACE(scopeName);
    NamedLock mine("shared", scope);
    ASSERT_EQ(mine.tryAcquire(), LockResult::Acquired);
    EXPECT_EQ(probe({"lock", scopeName, "shared", "try"}).readLine(), "Busy");
    EXPECT_EQ(probe({"lock", scopeName, "other", "try"}).readLine(), "Acquired");
    mine.release();
    EXPECT_EQ(probe({"lock", scopeName, "shared", "try"}).readLine(), "Acquired");
  }
}

TEST_F(NamedLockTest, HolderKilledWithSigkillLetsTheNextWaiterIn) {
  Child holder = probe({"lock", "machine", "TARNWICK_UT_SENDING_LOCK", "hold"});
  ASSERT_EQ(holder.readLine(), "held");
  NamedLock waiter("TARNWICK_UT_SENDING_LOCK", LockScope::Machine);
  EXPECT_EQ(waiter.tryAcquire(), LockResult::Busy);
  std::atomic<bool> started{false};
  LockResult result = LockResult::Failed;
  std::thread wait([&] {
    started = true;
    result = waiter.acquire(30s);
  });
  while (!started) std::this_thread::yield();
  holder.kill();
  EXPECT_EQ(holder.wait(), -SIGKILL);
  wait.join();
  EXPECT_EQ(result, LockResult::Acquired);
}

TEST_F(NamedLockTest, WaitCanBeGivenUpByDeadlineOrCancelFlag) {
  NamedLock holder("busy", LockScope::User);
  ASSERT_EQ(holder.tryAcquire(), LockResult::Acquired);
  NamedLock waiter("busy", LockScope::User);
  EXPECT_EQ(waiter.acquire(0ms), LockResult::TimedOut);
  EXPECT_EQ(waiter.acquire(50ms), LockResult::TimedOut);

  std::atomic<bool> cancel{false};
  LockResult result = LockResult::Failed;
  std::thread wait([&] { result = waiter.acquire(-1ms, &cancel); });
  cancel = true;
  wait.join();
  EXPECT_EQ(result, LockResult::Cancelled);
  EXPECT_FALSE(waiter.held());
}

TEST_F(NamedLockTest, TwoLockObjectsInOneProcessExcludeEachOtherAcrossThreads) {
  std::atomic<int> inside{0}, most{0}, entries{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        NamedLockGuard guard("threads", LockScope::Machine, 30s);
        ASSERT_TRUE(guard.locked());
        const int now = ++inside;
        int seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inside;
        ++entries;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(entries, 200);
}

TEST_F(NamedLockTest, NameLongerThanAFileNameStillLocks) {
  const std::string name = "C:/ProgramData/" + std::string(600, 'n') + "/ProdInd_UserInd.cur";
  NamedLock first(name, LockScope::User);
  ASSERT_EQ(first.tryAcquire(), LockResult::Acquired);
  EXPECT_EQ(probe({"lock", "user", name, "try"}).readLine(), "Busy");
  NamedLock similar(name + "x", LockScope::User);
  EXPECT_EQ(similar.tryAcquire(), LockResult::Acquired);
}

TEST_F(NamedLockTest, MachineLockFollowsNoPlantedSymbolicLink) {
  const fs::path folder = lockFolder(LockScope::Machine);
  ASSERT_FALSE(folder.empty());
  const fs::path victim = tmp_.path() / "victim";
  fs::create_symlink(victim, folder / lockFileName("planted"));
  NamedLock lock("planted", LockScope::Machine);
  EXPECT_EQ(lock.tryAcquire(), LockResult::Failed);
  EXPECT_FALSE(fs::exists(victim)) << "the link was followed";

  // A link in place of the lock folder itself is refused as well.
  const fs::path linked = tmp_.path() / "linked-locks";
  fs::create_directory_symlink(victim, linked);
  ::setenv("VESK_MACHINE_LOCK_DIR", linked.c_str(), 1);
  EXPECT_TRUE(lockFolder(LockScope::Machine).empty());
  EXPECT_EQ(NamedLock("any", LockScope::Machine).tryAcquire(), LockResult::Failed);
  EXPECT_FALSE(fs::exists(victim));
}

TEST_F(NamedLockTest, MachineLockExcludesAnotherUser) {
  if (!root()) GTEST_SKIP() << "needs root to run a second user";
  {
    NamedLock mine("machine-wide", LockScope::Machine);
    ASSERT_EQ(mine.tryAcquire(), LockResult::Acquired);
    EXPECT_EQ(probe({"lock", "machine", "machine-wide", "try"}, true).readLine(), "Busy");
  }
  Child other = probe({"lock", "machine", "machine-wide", "hold"}, true);
  ASSERT_EQ(other.readLine(), "held");
  NamedLock mine("machine-wide", LockScope::Machine);
  EXPECT_EQ(mine.tryAcquire(), LockResult::Busy);
  other.closeInput();
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(mine.tryAcquire(), LockResult::Acquired);

  // A lock file the other user created first works for this one too.
  EXPECT_EQ(probe({"lock", "machine", "created-by-nobody", "try"}, true).readLine(), "Acquired");
  EXPECT_EQ(NamedLock("created-by-nobody", LockScope::Machine).tryAcquire(), LockResult::Acquired);
}

TEST_F(NamedLockTest, UserLockIsPrivateToItsUser) {
  NamedLock mine("private", LockScope::User);
  ASSERT_EQ(mine.tryAcquire(), LockResult::Acquired);
  const fs::path folder = lockFolder(LockScope::User);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / lockFileName("private")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  if (!root()) GTEST_SKIP() << "needs root to run a second user";
  // Another user has locks of its own under the same name...
  const fs::path nobodyData = tmp_.path() / "nobody-data";
  fs::create_directory(nobodyData);
  ASSERT_EQ(::chown(nobodyData.c_str(), 65534, 65534), 0);
  EXPECT_EQ(
      probe({"lock", "user", "private", "try"}, true, {"XDG_DATA_HOME=" + nobodyData.string()}).readLine(),
      "Acquired");
  // ...and cannot use this user's lock folder, even when pointed at it.
  EXPECT_EQ(
      probe({"lock", "user", "private", "try"}, true, {"XDG_DATA_HOME=" + userData_.string()}).readLine(),
      "Failed");
}

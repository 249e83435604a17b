// Without the network namespace the wrapper still isolates the folders, and a
// root test can act as another real user of the machine.
#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vesk::testbench {
namespace {

TEST(NoNetns, SaysWhyTheNetworkIsNotIsolated) {
  EXPECT_FALSE(isolatedNetworkAvailable());
  EXPECT_NE(isolatedNetworkUnavailableReason().find("--no-netns"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(TestHome::home()));
}

TEST(NoNetns, RootSpawnsAChildAsAnotherRealUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const auto folder = TestHome::makeTempDir("private");
  writeFile(folder / "secret", "root only");
  std::filesystem::permissions(folder / "secret", std::filesystem::perms::owner_read);
  auto result = runProgram({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "/bin/sh",
                            "-c", "id -u; cat \"$1\"", "sh", (folder / "secret").string()});
  EXPECT_EQ(result.out, "65534\n");
  EXPECT_NE(result.exitCode, 0) << "another user read a file only root may read";
}

TEST(NoNetns, ReadOnlyFileCannotBeWrittenEvenAsRoot) {
  const auto file = TestHome::makeTempDir("readonly") / "fixed.txt";
  writeFile(file, "before");
  makeReadOnly(file);
  FILE* handle = std::fopen(file.c_str(), "w");
  EXPECT_EQ(handle, nullptr);
  if (handle != nullptr) std::fclose(handle);
  EXPECT_EQ(readFile(file), "before");
}

TEST(NoNetns, WithoutUnshareTheCommandStillRunsAndSaysWhy) {
  const auto fakeBin = TestHome::makeTempDir("bin");
  writeFile(fakeBin / "unshare", "#!/bin/sh\necho 'unshare: operation not permitted' >&2\nexit 1\n");
  std::filesystem::permissions(fakeBin / "unshare", std::filesystem::perms::owner_all);
  const std::string path = fakeBin.string() + ":" + std::getenv("PATH");
  auto result =
      runProgram({"env", "PATH=" + path, VESK_ISOLATE, "/bin/sh", "-c",
                  "echo \"$VESK_TEST_NETNS|$VESK_TEST_NETNS_REASON\"; test -d \"$HOME\" && exit 5"});
  EXPECT_EQ(result.exitCode, 5) << result.err;
  EXPECT_EQ(result.out, "0|unshare -rnm is not allowed here: unshare: operation not permitted\n");
}

}  // namespace
}  // namespace vesk::testbench

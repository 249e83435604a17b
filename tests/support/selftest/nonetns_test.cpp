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

}  // namespace
}  // namespace vesk::testbench

// Without the network namespace the wrapper still isolates the folders, and a
// root test can act as another real user of the machine.
#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
  // Replaces the whole mode, leaving 0400: the owner may read and nobody else may do anything.
  std::filesystem::permissions(folder / "secret", std::filesystem::perms::owner_read);
  // The word sh after the script becomes $0 and the path $1, so the path needs no quoting of its
  // own. The script's exit code is that of cat, its last command.
  auto result = runProgram({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "/bin/sh",
                            "-c", "id -u; cat \"$1\"", "sh", (folder / "secret").string()});
  // The id alone proves two things: the user really changed, and cat printed nothing of the
  // secret. The exit code below would not be enough, since a failing setpriv is also non-zero.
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

// A PATH whose unshare is refused, as in a container whose seccomp profile
// forbids new user namespaces.
std::string pathWithRefusedUnshare() {
  const auto fakeBin = TestHome::makeTempDir("bin");
  writeFile(fakeBin / "unshare", "#!/bin/sh\necho 'unshare: operation not permitted' >&2\nexit 1\n");
  // Without the execute bit the PATH search would pass over this file and find the real unshare.
  std::filesystem::permissions(fakeBin / "unshare", std::filesystem::perms::owner_all);
  // An assignment for env. The fake folder comes first so that its unshare wins, while the other
  // programs are still found in the rest of PATH.
  return "PATH=" + fakeBin.string() + ":" + std::getenv("PATH");
}

TEST(NoNetns, WithoutUnshareNothingRunsAndTheCallerIsToldWhyAndHowToRunAnyway) {
  const auto marker = TestHome::makeTempDir("ran") / "marker";
  // Unsets the variable that would choose --no-netns, so a value inherited from the surrounding
  // run cannot decide the outcome.
  auto result = runProgram({"env", "-u", "VESK_ISOLATE_NO_NETNS", pathWithRefusedUnshare(), VESK_ISOLATE,
                            "/bin/sh", "-c", "touch \"$1\"", "sh", marker.string()});
  EXPECT_EQ(result.exitCode, 125) << result.err;
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the command ran on the machine's network";
  EXPECT_NE(result.err.find("unshare: operation not permitted"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("--no-netns"), std::string::npos) << result.err;
}

TEST(NoNetns, WithoutUnshareTheCommandRunsWhenTheCallerChoosesNoNetns) {
  // Exit code 5 needs an existing home folder; without one, test fails and the shell ends with 1.
  // Seeing 5 thus also shows that the wrapper hands on the command's own exit code.
  const std::string report = "echo \"$VESK_TEST_NETNS|$VESK_TEST_NETNS_REASON\"; test -d \"$HOME\" && exit 5";
  const std::vector<std::vector<std::string>> choices = {
      {"env", "-u", "VESK_ISOLATE_NO_NETNS", pathWithRefusedUnshare(), VESK_ISOLATE, "--no-netns"},
      {"env", "VESK_ISOLATE_NO_NETNS=1", pathWithRefusedUnshare(), VESK_ISOLATE},
  };
  for (auto command : choices) {
    command.insert(command.end(), {"/bin/sh", "-c", report});
    auto result = runProgram(command);
    EXPECT_EQ(result.exitCode, 5) << command[3] << ": " << result.err;
    EXPECT_EQ(result.out, "0|run without a network namespace (--no-netns)\n") << command[3];
  }
}

TEST(NoNetns, TheCallersDeploymentSettingsDoNotReachTheCommand) {
  // Every setting of the table, as a deployer following the README sets them.
  std::vector<std::string> command = {"env"};
// Each row of the table becomes one push_back: a row named FOO would add
// "VESK_FOO=from-the-caller". The other three columns are ignored, and new rows are covered
// without a change here.
#define VESK_SETTING(name, value, scope, what) command.push_back("VESK_" #name "=from-the-caller");
#include <platform/settings_table.h>
#undef VESK_SETTING
  // The outer env applies the assignments and starts the wrapper; the inner env prints what gets
  // through.
  command.insert(command.end(), {VESK_ISOLATE, "--no-netns", "env"});
  auto result = runProgram(command);
  // ASSERT, because a run that failed with no output would pass the next check.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find("=from-the-caller"), std::string::npos) << result.out;
  // The wrapper's own throw-away folders stand in for the machine's.
  EXPECT_NE(result.out.find("VESK_COMMON_DATA_DIR=" + std::string(std::filesystem::temp_directory_path())),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace vesk::testbench

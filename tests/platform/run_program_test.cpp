#include <platform/run_program.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;

ProgramRun shell(const std::string& script, std::chrono::milliseconds limit = 30s) {
  ProgramRun run;
  run.arguments = {"/bin/sh", "-c", script, "sh"};
  run.timeLimit = limit;
  return run;
}

TEST(RunProgram, CollectsOutputErrorsAndExitStatus) {
  ProgramRun run = shell("cat; echo problem >&2; exit 3");
  run.input = std::string("in\0put", 6);
  const ProgramResult result = runProgram(run);
  EXPECT_EQ(result.outcome, ProgramOutcome::Exited);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.output, std::string("in\0put", 6));
  EXPECT_EQ(result.errors, "problem\n");
  EXPECT_FALSE(result.succeeded());
}

/// Ignores SIGCHLD for one scope, as some hosts do for good: the system then
/// collects every child as it ends.
class ChildSignalIgnored {
 public:
  ChildSignalIgnored() { previous_ = std::signal(SIGCHLD, SIG_IGN); }
  ~ChildSignalIgnored() { std::signal(SIGCHLD, previous_); }

 private:
  void (*previous_)(int);
};

TEST(RunProgram, AHostThatIgnoresChildSignalsGetsTheOutputAsSoonAsTheProgramEnds) {
  const ChildSignalIgnored ignored;
  const ProgramResult result = runProgram(shell("echo out; echo err >&2; exit 3", 20s));
  EXPECT_EQ(result.outcome, ProgramOutcome::EndedUnseen);
  EXPECT_EQ(result.output, "out\n");
  EXPECT_EQ(result.errors, "err\n");
  EXPECT_FALSE(result.succeeded()) << "the status is lost, not taken for success";
  EXPECT_TRUE(result.endedWithoutFailure());
}

TEST(RunProgram, ArgumentsReachTheProgramUntouched) {
  ProgramRun run;
  run.arguments = {"printf", "%s|", "a b", "$HOME", "'; rm -rf /'", ""};
  const ProgramResult result = runProgram(run);
  EXPECT_TRUE(result.succeeded());
  EXPECT_EQ(result.output, "a b|$HOME|'; rm -rf /'||");
}

TEST(RunProgram, KeepsOutputLargerThanAPipeAndInputTheProgramNeverReads) {
  ProgramRun big;
  big.arguments = {"head", "-c", "3000000", "/dev/zero"};
  EXPECT_EQ(runProgram(big).output.size(), 3000000u);

  ProgramRun deaf = shell("exit 0");
  deaf.input = std::string(1 << 20, 'x');  // the reader is gone before it is written
  EXPECT_TRUE(runProgram(deaf).succeeded());
}

TEST(RunProgram, MissingProgramIsNotStarted) {
  ProgramRun run;
  run.arguments = {"/nonexistent/program"};
  EXPECT_EQ(runProgram(run).outcome, ProgramOutcome::NotStarted);
  EXPECT_EQ(runProgram(ProgramRun{}).outcome, ProgramOutcome::NotStarted);
}

bool processGone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  if (!stat) return true;
  std::string self, name, state;
  stat >> self >> name >> state;
  return state == "Z" || state == "X";
}

TEST(RunProgram, TimeLimitEndsTheWholeProcessGroup) {
  // The shell starts a grandchild, tells its id, and both would sleep for a minute.
  const ProgramResult result = runProgram(shell("sleep 60 & echo $!; wait", 500ms));
  EXPECT_EQ(result.outcome, ProgramOutcome::TimedOut);
  const std::string grandchild = result.output.substr(0, result.output.find('\n'));
  ASSERT_FALSE(grandchild.empty());
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!processGone(grandchild) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(processGone(grandchild));
}

TEST(RunProgram, StopEndsTheWholeProcessGroupLongBeforeTheTimeLimit) {
  // Stopped once the grandchild's id has been read: the output shows it started.
  ProgramRun run = shell("sleep 60 & echo $!; wait", 60s);
  std::atomic<int> asked{0};
  run.stop = [&] { return ++asked > 3; };
  const ProgramResult result = runProgram(run);
  EXPECT_EQ(result.outcome, ProgramOutcome::Stopped);
  const std::string grandchild = result.output.substr(0, result.output.find('\n'));
  if (!grandchild.empty()) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!processGone(grandchild) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(processGone(grandchild));
  }
}

TEST(RunProgram, ReturnsWhenTheProgramEndsThoughADescendantKeepsItsOutputOpen) {
  // The descendant holds standard output for a minute; the time limit is far away.
  const ProgramResult result = runProgram(shell("sleep 20 & echo started", 60s));
  EXPECT_EQ(result.outcome, ProgramOutcome::Exited);
  EXPECT_EQ(result.output, "started\n");
}

}  // namespace
}  // namespace vesk::platform

#include <platform/mail.h>
#include <platform/run_program.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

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

TEST(RunProgram, AHostThatIgnoresChildSignalsGetsOutputAndStatusAsSoonAsTheProgramEnds) {
  const ChildSignalIgnored ignored;
  const auto started = std::chrono::steady_clock::now();
  const ProgramResult result = runProgram(shell("echo out; echo err >&2; exit 3", 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(result.outcome, ProgramOutcome::Exited);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.output, "out\n");
  EXPECT_EQ(result.errors, "err\n");
  EXPECT_TRUE(runProgram(shell("exit 0")).succeeded());
  const ProgramResult killed = runProgram(shell("kill -TERM $$"));
  EXPECT_EQ(killed.outcome, ProgramOutcome::Signalled);
  EXPECT_EQ(killed.exitCode, SIGTERM);
  ProgramRun missing;
  missing.arguments = {"no-such-program-anywhere"};
  EXPECT_EQ(runProgram(missing).outcome, ProgramOutcome::NotStarted);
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

/// An opener of the desktop's mail program, put first on PATH for one scope.
class FakeMailOpener {
 public:
  explicit FakeMailOpener(const std::string& script) {
    folder_ = std::filesystem::temp_directory_path() / ("mail-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::filesystem::path program = folder_ / "xdg-email";
    std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    previousPath_ = path ? path : "";
    ::setenv("PATH", (folder_.string() + ":" + previousPath_).c_str(), 1);
  }
  ~FakeMailOpener() {
    ::setenv("PATH", previousPath_.c_str(), 1);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path file(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
  std::string previousPath_;
};

std::string firstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A mail program that was not running stays in the foreground with its
// composer: the hand-off has happened, and what the user types there is theirs.
TEST(MailHandOff, AnOpenerStillRunningHasHandedOverAndIsNeverEnded) {
  FakeMailOpener opener("echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 30");
  Mail mail;
  mail.to = {"someone@example.com"};
  int waits = 0;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(handToMailProgram(mail, 300ms, [&] { ++waits; }), MailHandOff::HandedOver);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_GT(waits, 0) << "the caller is called while it waits";
  // The opener has started; on a loaded machine its first line may still be to come.
  std::string composer;
  for (const auto deadline = std::chrono::steady_clock::now() + 20s;
       composer.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms))
    composer = firstLine(opener.file("pid"));
  ASSERT_FALSE(composer.empty());
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(processGone(composer)) << "the composer was ended";
  ::kill(std::stoi(composer), SIGKILL);
}

TEST(MailHandOff, AQuickAnswerOfTheOpenerDecidesAlsoInAHostThatIgnoresChildSignals) {
  for (const bool ignoring : {false, true}) {
    std::unique_ptr<ChildSignalIgnored> ignored;
    if (ignoring) ignored = std::make_unique<ChildSignalIgnored>();
    Mail mail;
    {
      FakeMailOpener fine("exit 0");
      EXPECT_EQ(handToMailProgram(mail, 20s), MailHandOff::HandedOver) << ignoring;
    }
    {
      FakeMailOpener failing("exit 4");  // as the opener fails, without a word
      EXPECT_EQ(handToMailProgram(mail, 20s), MailHandOff::Failed) << ignoring;
    }
    const char* path = std::getenv("PATH");
    const std::string previous = path ? path : "";
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(handToMailProgram(mail, 20s), MailHandOff::Failed) << ignoring;
    ::setenv("PATH", previous.c_str(), 1);
  }
}

}  // namespace
}  // namespace vesk::platform

// The network tests run with a Qt application. Tests whose name mentions the
// prompt show the credential dialog on the bench's display (Xvfb with a window
// manager), where it is screenshot; the others run on the offscreen platform.
// Sanitizer builds run everything offscreen: the X platform plugin is unloaded
// before the leak check, which then cannot tell its allocations from ours.
#include <testbench/testbench.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vesk::enrolwise {
/// The child processes of ErrorLog.AppendsFromSeveralProcessesInterleaveNoRecord:
/// with VESK_TEST_APPEND_TO set, the program appends 40 reports to that log
/// and exits 0, or 1 at the first append that fails.
int appendErrorReportsAsChildProcess(const char* path);
}  // namespace vesk::enrolwise

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  std::unique_ptr<vesk::testbench::DisplayServer> display;
#ifdef __SANITIZE_ADDRESS__
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
  if (!kSanitized && testing::GTEST_FLAG(filter).find("Prompt") != std::string::npos) {
    display = std::make_unique<vesk::testbench::DisplayServer>();
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  if (const char* path = std::getenv("VESK_TEST_APPEND_TO"))
    return vesk::enrolwise::appendErrorReportsAsChildProcess(path);
  return RUN_ALL_TESTS();
}

// The browser tests run one wizard after another in one application object,
// on the bench's display.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "testbench/display_server.h"
#include "testbench/environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Error reports go to the current folder when the system has no settings
  // folder for them: a throw-away one.
  std::filesystem::current_path(vesk::testbench::TestHome::makeTempDir("current"));
  vesk::testbench::DisplayServer display;
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}

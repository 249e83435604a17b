// The browser tests run one wizard after another in one application object,
// on the bench's display.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "testbench/display_server.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  vesk::testbench::DisplayServer display;
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}

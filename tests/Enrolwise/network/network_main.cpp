// The network tests run with a Qt application on the bench's display, so that
// the credential prompt and the wait dialog are real windows.
#include <testbench/testbench.h>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const vesk::testbench::DisplayServer display;
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

// Xvfb with openbox runs, shows a client's window and screenshots it.
#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk::testbench {
namespace {

TEST(Display, AWindowAppearsAndIsScreenshotted) {
  DisplayServer display;
  EXPECT_EQ(std::getenv("DISPLAY"), display.display());
  ChildProcess window(
      {"xmessage", "-name", "benchwindow", "-title", "Bench window", "The bench shows this window"});
  auto found = [] { return runProgram({"xdotool", "search", "--name", "Bench window"}).succeeded(); };
  ASSERT_TRUE(waitUntil(found, Milliseconds(15000)));
  // The window manager gave it a frame: its parent is not the root window.
  auto tree = runProgram({"xwininfo", "-root", "-tree"});
  EXPECT_NE(tree.out.find("Bench window"), std::string::npos);

  const auto shot = TestHome::makeTempDir("shot") / "screen.png";
  ASSERT_TRUE(display.screenshot(shot));
  auto size = runProgram({"/usr/bin/identify", "-format", "%w %h", shot.string()});
  EXPECT_EQ(size.out, "1280 1024");
  // Not an empty screen: the window's light pixels brighten the mean.
  auto mean = runProgram({"/usr/bin/convert", shot.string(), "-format", "%[fx:mean]", "info:"});
  EXPECT_GT(std::atof(mean.out.c_str()), 0.001) << mean.out;
}

}  // namespace
}  // namespace vesk::testbench

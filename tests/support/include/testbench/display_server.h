// An X display (Xvfb) with a real window manager (openbox) for window tests.
#pragma once

#include <testbench/process.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vesk::testbench {

class DisplayServer {
 public:
  /// Starts Xvfb on a free display (1280x1024x24, -noreset, local clients
  /// only) and openbox, sets DISPLAY for this process and its children, and
  /// blocks until the window manager frames new windows. Throws std::runtime_error otherwise.
  DisplayServer();
  /// Stops both and restores the previous DISPLAY.
  ~DisplayServer();
  DisplayServer(const DisplayServer&) = delete;
  DisplayServer& operator=(const DisplayServer&) = delete;

  /// ":N"
  const std::string& display() const { return display_; }
  /// Writes a PNG of the whole screen to `path`; false when import fails.
  bool screenshot(const std::filesystem::path& path) const;

 private:
  static bool waitForManagedProbe(const std::filesystem::path& folder);

  std::string display_;
  std::string previous_;
  bool hadPrevious_ = false;
  std::unique_ptr<ChildProcess> xvfb_;
  std::unique_ptr<ChildProcess> windowManager_;
};

}  // namespace vesk::testbench

#pragma once
// An observer outside Qt: its own X connection, on which it learns of every
// top-level window mapped, from any process, and when.

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct xcb_connection_t;

class WindowWatcher {
 public:
  using Clock = std::chrono::steady_clock;
  WindowWatcher();
  ~WindowWatcher();
  /// The moment a window titled `title` was last mapped, or Clock::time_point() when none was.
  Clock::time_point mappedAt(const std::string& title);

 private:
  void watch();
  std::string titleOf(unsigned window, int depth);

  xcb_connection_t* connection_ = nullptr;
  unsigned root_ = 0;
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> mapped_;
  bool stop_ = false;
  std::thread thread_;
};

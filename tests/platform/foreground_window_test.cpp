// The foreground window services against a real X server and window manager.
#include <platform/foreground_window.h>

#include "child.h"

#include <testbench/display_server.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <xcb/xcb.h>

using namespace std::chrono_literals;
using namespace vesk::platform;
using vesk::platform::test::Child;

namespace {

/// Polls `condition` until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

/// The windows a root window property lists; nothing when it is not set.
std::optional<std::vector<WindowId>> rootWindows(const std::string& name) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  std::optional<std::vector<WindowId>> windows;
  if (!xcb_connection_has_error(x)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          x, xcb_get_property(x, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
      if (property && property->type == XCB_ATOM_WINDOW) {
        const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(property));
        windows.emplace(ids, ids + xcb_get_property_value_length(property) / 4);
      }
      std::free(property);
    }
    std::free(atom);
  }
  xcb_disconnect(x);
  return windows;
}

/// Whether the window manager marked `window` as wanting the user's attention.
bool demandsAttention(WindowId window) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  bool marked = false;
  auto atom = [x](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE"), attention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
  xcb_get_property_reply_t* property =
      xcb_get_property_reply(x, xcb_get_property(x, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  if (property) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
    marked = std::find(atoms, atoms + xcb_get_property_value_length(property) / 4, attention) !=
             atoms + xcb_get_property_value_length(property) / 4;
  }
  std::free(property);
  xcb_disconnect(x);
  return marked;
}

/// The managed windows, bottom of the stack first.
std::vector<WindowId> stacking() {
  return rootWindows("_NET_CLIENT_LIST_STACKING").value_or(std::vector<WindowId>{});
}

WindowId transientFor(WindowId window) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  WindowId owner = 0;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      x, xcb_get_property(x, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (property && xcb_get_property_value_length(property) == 4)
    owner = *static_cast<const uint32_t*>(xcb_get_property_value(property));
  std::free(property);
  xcb_disconnect(x);
  return owner;
}

/// A virtual X server with a window manager, shared by the tests of this file.
class Desktop : public ::testing::Test {
 protected:
  // A failure here must not throw: the test framework reports every test of
  // a suite whose set-up failed as skipped, and a skip would hide it.
  static void SetUpTestSuite() {
    try {
      display_ = std::make_unique<vesk::testbench::DisplayServer>();
    } catch (const std::exception& error) {
      setUpError_ = error.what();
      return;
    }
    // openbox announces itself, and publishes its client list, before it
    // finishes starting; a window mapped in between is never managed. It is
    // ready once a window of ours gets managed.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
      WindowId id = 0;
      auto sentinel = showWindow("sentinel", id);
      ready_ = id != 0 && eventually([id] { return managed(id); }, 2s);
    }
  }
  static void TearDownTestSuite() { display_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(setUpError_.empty()) << setUpError_;
    ASSERT_TRUE(ready_) << "openbox published no client list";
  }

  /// Starts a window of another process and waits until the window manager
  /// manages it and, as openbox does with a new window, has given it the focus:
  /// a focus change still to come would race the test's own.
  std::unique_ptr<Child> otherWindow(const std::string& title, WindowId& id) {
    auto child = showWindow(title, id);
    WindowSystem windows;
    EXPECT_TRUE(id != 0 && eventually([&] { return managed(id) && windows.activeWindow() == id; })) << title;
    return child;
  }

  static std::unique_ptr<Child> showWindow(const std::string& title, WindowId& id) {
    auto child = std::make_unique<Child>(std::vector<std::string>{PLATFORM_PROBE, "window", title});
    id = static_cast<WindowId>(std::strtoul(child->readLine().c_str(), nullptr, 10));
    return child;
  }

  static bool managed(WindowId id) {
    const auto list = stacking();
    return std::find(list.begin(), list.end(), id) != list.end();
  }

  static std::unique_ptr<vesk::testbench::DisplayServer> display_;
  static bool ready_;
  static std::string setUpError_;
};
std::unique_ptr<vesk::testbench::DisplayServer> Desktop::display_;
bool Desktop::ready_ = false;
std::string Desktop::setUpError_;

}  // namespace

TEST(NoDesktop, WithoutDisplayNothingIsDoneAndNothingFound) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  {
    WindowSystem windows;
    EXPECT_FALSE(windows.available());
    EXPECT_EQ(windows.activeWindow(), 0u);
    EXPECT_EQ(windows.windowProcess(0x400001), -1);
    EXPECT_TRUE(windows.processWindows(1).empty());
    EXPECT_FALSE(windows.activate(0x400001));
    EXPECT_FALSE(windows.setTransientFor(0x400001, 0x400002));
  }
  ::setenv("DISPLAY", ":987", 1);  // no server there
  EXPECT_FALSE(WindowSystem().available());
  old ? ::setenv("DISPLAY", saved.c_str(), 1) : ::unsetenv("DISPLAY");
}

TEST_F(Desktop, FindsTheWindowsOfAProcessAndTheProcessOfAWindow) {
  WindowId first = 0, second = 0;
  auto a = otherWindow("first", first);
  auto b = otherWindow("second", second);
  WindowSystem windows;
  ASSERT_TRUE(windows.available());
  EXPECT_EQ(windows.windowProcess(first), a->pid());
  EXPECT_EQ(windows.windowProcess(second), b->pid());
  EXPECT_EQ(windows.processWindows(a->pid()), std::vector<WindowId>{first});
  EXPECT_TRUE(windows.processWindows(1).empty());
  EXPECT_EQ(windows.windowProcess(0), -1);
}

TEST_F(Desktop, ActivatingBringsAnotherProcessWindowToTheFront) {
  WindowId first = 0, second = 0;
  auto a = otherWindow("first", first);
  auto b = otherWindow("second", second);
  WindowSystem windows;
  for (WindowId target : {first, second, first}) {
    ASSERT_TRUE(windows.activate(target)) << target;
    EXPECT_TRUE(eventually([&] { return windows.activeWindow() == target; })) << target;
    EXPECT_EQ(windows.windowProcess(windows.activeWindow()), target == first ? a->pid() : b->pid());
    EXPECT_TRUE(eventually([&] { return !stacking().empty() && stacking().back() == target; }))
        << "the active window is on top";
  }
}

TEST_F(Desktop, ApplicationActivationIsObeyedOrMarksTheWindow) {
  WindowId first = 0, second = 0;
  auto a = otherWindow("first", first);
  auto b = otherWindow("second", second);
  WindowSystem windows;
  const WindowId target = windows.activeWindow() == first ? second : first;
  ASSERT_TRUE(windows.activate(target, ActivationSource::Application));
  EXPECT_TRUE(eventually([&] { return windows.activeWindow() == target || demandsAttention(target); }));
}

TEST_F(Desktop, TransientMarkNamesTheOwnerAndCanBeRemoved) {
  WindowId first = 0, second = 0;
  auto a = otherWindow("first", first);
  auto b = otherWindow("second", second);
  WindowSystem windows;
  ASSERT_TRUE(windows.setTransientFor(second, first));
  EXPECT_EQ(transientFor(second), first);
  ASSERT_TRUE(windows.setTransientFor(second, 0));
  EXPECT_EQ(transientFor(second), 0u);
  EXPECT_FALSE(windows.setTransientFor(0x7fffffff, first)) << "no such window";
}

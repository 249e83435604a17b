// Whether a window can be shown, judged as Qt's platform plugin will meet it.
#include <platform/display.h>

#include <testbench/display_server.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vesk::platform;
namespace fs = std::filesystem;

namespace {

// Makes a lookup over a fixed set of variables, so the choice can be tested without touching the
// real environment. The lambda holds its own copy of the map and may outlive the argument. A name
// that is absent gives nullopt, which differs from one set to an empty string.
DisplayVariables from(const std::map<std::string, std::string>& values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

/// Sets or removes environment variables for one scope and restores them after.
class Variables {
 public:
  // A null value removes the variable. The old value is copied before the change, because setenv
  // may invalidate the pointer that getenv returned.
  Variables(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  // Goes backwards so that a name listed twice ends with its first saved value, the one from
  // before the scope.
  ~Variables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  // The name and its earlier value; nullopt means it was not set and has to be removed again.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

// QT_QPA_PLATFORM wins when it is not empty: it is split at semicolons, and options after a colon
// are dropped, so "wayland;xcb:foo=1" gives two plugins. Otherwise the session type decides, with
// xcb kept as second choice after wayland. A GNOME desktop leaves xcb alone, and WAYLAND_DISPLAY
// by itself changes nothing.
TEST(QtPlatformChoice, FollowsTheVariablesQtReads) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::vector<std::string> plugins;
  };
  const std::vector<Case> cases = {
      {{}, {"xcb"}},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {"xcb"}},
      {{{"XDG_SESSION_TYPE", "x11"}}, {"xcb"}},
      {{{"XDG_SESSION_TYPE", "wayland"}}, {"wayland", "xcb"}},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, {"xcb"}},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_SESSION_DESKTOP", "gnome"}}, {"xcb"}},
      {{{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_SESSION_TYPE", "wayland"}}, {"offscreen"}},
      {{{"QT_QPA_PLATFORM", "wayland;xcb:foo=1"}}, {"wayland", "xcb"}},
      {{{"QT_QPA_PLATFORM", ""}}, {"xcb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(qtPlatformCandidates(from(c.variables)), c.plugins);
  EXPECT_EQ(displayKindOf("offscreen"), DisplayKind::NeedsNone);
  EXPECT_EQ(displayKindOf("minimal"), DisplayKind::NeedsNone);
  EXPECT_EQ(displayKindOf("xcb"), DisplayKind::X11);
  EXPECT_EQ(displayKindOf("wayland-egl"), DisplayKind::Wayland);
  EXPECT_EQ(displayKindOf("eglfs"), DisplayKind::Unknown);
}

TEST(GuiDisplay, IsAvailableOnlyWhereThePluginQtPicksCanConnect) {
  std::unique_ptr<vesk::testbench::DisplayServer> server;
  ASSERT_NO_THROW(server = std::make_unique<vesk::testbench::DisplayServer>());
  // The table below keeps pointers into this string, so it has to live as long as the rows do.
  const std::string live = server->display();
  // A compositor's socket, as a real one listens on it.
  const fs::path runtime = fs::temp_directory_path() / ("display-test-" + std::to_string(::getpid()));
  fs::create_directories(runtime);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (runtime / "wayland-7").string();
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening is enough: the kernel queues a connection to a listening Unix socket, so a client's
  // connect succeeds though nobody accepts it.
  ASSERT_EQ(::listen(listener, 4), 0);

  // One usable plugin among the candidates is enough, so "xcb;offscreen" passes although display
  // :77 is gone. An unknown kind such as eglfs counts as unavailable even beside a live display.
  struct Case {
    const char* display;
    const char* platform;
    const char* session;
    const char* wayland;
    bool available;
  };
  const Case cases[] = {
      {live.c_str(), nullptr, nullptr, nullptr, true},
      {nullptr, nullptr, nullptr, nullptr, false},
      {":77", nullptr, nullptr, nullptr, false},  // a display that is gone
      {"", nullptr, nullptr, nullptr, false},
      // Wayland's variable alone is not what the default plugin uses.
      {nullptr, nullptr, nullptr, "wayland-7", false},
      {nullptr, nullptr, "wayland", "wayland-7", true},
      {nullptr, nullptr, "wayland", "wayland-8", false},
      {":77", "offscreen", nullptr, nullptr, true},
      {nullptr, "minimal", nullptr, nullptr, true},
      {live.c_str(), "eglfs", nullptr, nullptr, false},
      {":77", "xcb;offscreen", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    // Sets or clears all the variables involved, not just those of the row. A GNOME desktop
    // inherited from the tester's own session would otherwise turn the wayland rows into xcb ones.
    // The runtime folder is where the name "wayland-7" is looked up, and nothing listens there as
    // "wayland-8".
    Variables set{{"DISPLAY", c.display},           {"QT_QPA_PLATFORM", c.platform},
                  {"XDG_SESSION_TYPE", c.session},  {"XDG_CURRENT_DESKTOP", nullptr},
                  {"XDG_SESSION_DESKTOP", nullptr}, {"WAYLAND_DISPLAY", c.wayland},
                  {"WAYLAND_SOCKET", nullptr},      {"XDG_RUNTIME_DIR", runtime.c_str()}};
    EXPECT_EQ(guiDisplayAvailable(), c.available) << "DISPLAY=" << (c.display ? c.display : "(none)")
                                                  << " QT_QPA_PLATFORM=" << (c.platform ? c.platform : "")
                                                  << " XDG_SESSION_TYPE=" << (c.session ? c.session : "")
                                                  << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "");
  }
  ::close(listener);
  // Closing a Unix socket leaves its file behind, so the folder is removed with its contents.
  fs::remove_all(runtime);
}

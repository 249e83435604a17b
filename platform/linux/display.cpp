/*
 * Decides whether a Qt program started now would find a display, without loading Qt.
 * guiDisplayAvailable() takes the plugin names from qtPlatformCandidates() in order, sorts each
 * with displayKindOf() and tries a real connection to the X server or Wayland compositor.
 * Variables are read through a DisplayVariables callable, so the choice of plugins can be worked
 * out for an environment other than the process's own.
 */
#include <platform/display.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "unique_fd.h"

namespace vesk::platform {
namespace {

std::string lowered(std::string text) {
  // The lambda takes unsigned char because tolower() is undefined for negative values, which a
  // plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Makes an unset variable and an empty one look the same to the callers.
std::string valueOf(const DisplayVariables& variables, const char* name) {
  std::optional<std::string> value = variables(name);
  return value ? *value : std::string();
}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool xDisplayAnswers(const std::string& display) {
  if (display.empty()) return false;
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  // xcb_connect() returns an object even when it fails, so the error check decides, and a failed
  // connection still has to be disconnected to free it.
  const bool answered = connection && xcb_connection_has_error(connection) == 0;
  if (connection) xcb_disconnect(connection);
  return answered;
}

bool waylandDisplayAnswers(const DisplayVariables& variables) {
  // A compositor that started this process hands it a connected socket.
  if (!valueOf(variables, "WAYLAND_SOCKET").empty()) return true;
  std::string name = valueOf(variables, "WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  // An absolute name is the socket's path itself; another name is looked up in the runtime folder,
  // as "wayland-0" in /run/user/1000 gives /run/user/1000/wayland-0.
  if (name.front() != '/') {
    const std::string runtime = valueOf(variables, "XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero: with the 108 bytes Linux has here, 107 characters
  // are the longest that fit.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Connecting, rather than looking for the file, tells a listening compositor from a socket file
  // left behind by one that ended.
  return socket && ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

// Splits the list at semicolons and cuts each plugin's options after the colon: "wayland;xcb:a=b"
// gives "wayland" and "xcb". Empty names are dropped.
std::vector<std::string> qtPlatformCandidates(const DisplayVariables& variables) {
  std::string chosen = valueOf(variables, "QT_QPA_PLATFORM");
  if (chosen.empty()) {
    const std::string session = valueOf(variables, "XDG_SESSION_TYPE");
    const bool gnome =
        lowered(valueOf(variables, "XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
        lowered(valueOf(variables, "XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
    // Without an explicit choice, Wayland comes first only in a Wayland session that is not GNOME;
    // xcb stays as the fallback there.
    chosen = session == "wayland" && !gnome ? "wayland;xcb" : "xcb";
  }
  std::vector<std::string> candidates;
  std::size_t start = 0;
  while (start <= chosen.size()) {
    std::size_t end = chosen.find(';', start);
    if (end == std::string::npos) end = chosen.size();
    std::string name = chosen.substr(start, end - start);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) candidates.push_back(name);
    // For the last name `end` is the text's size, so `start` passes it and the loop ends.
    start = end + 1;
  }
  return candidates;
}

DisplayKind displayKindOf(std::string_view plugin) {
  if (plugin == "offscreen" || plugin == "minimal") return DisplayKind::NeedsNone;
  if (plugin == "xcb") return DisplayKind::X11;
  // The prefix also takes in names such as "wayland-egl"; substr() shortens itself for names under
  // seven characters.
  if (plugin.substr(0, 7) == "wayland") return DisplayKind::Wayland;
  return DisplayKind::Unknown;
}

bool guiDisplayAvailable() {
  const DisplayVariables variables = environmentVariable;
  // Order matters: the first display that answers gives true, but an unknown plugin ahead of it
  // gives false before it is tried.
  for (const std::string& plugin : qtPlatformCandidates(variables)) {
    switch (displayKindOf(plugin)) {
      case DisplayKind::NeedsNone:
        return true;
      case DisplayKind::X11:
        if (xDisplayAnswers(valueOf(variables, "DISPLAY"))) return true;
        break;  // Qt goes on to the next plugin
      case DisplayKind::Wayland:
        if (waylandDisplayAnswers(variables)) return true;
        break;
      case DisplayKind::Unknown:
        // Qt would try it first, and some plugins end the process when they fail.
        return false;
    }
  }
  return false;
}

}  // namespace vesk::platform

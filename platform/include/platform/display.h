#pragma once
// Whether a window can be shown: what Qt's platform plugin will use, and
// whether that display answers. Qt ends the whole process when its plugin
// cannot connect, so a library asks here before it makes an application object.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

/// The environment's values that decide the choice, looked up by name.
using DisplayVariables = std::function<std::optional<std::string>(const char* name)>;

/// The platform plugins Qt tries, in its order, for a GUI application made now
/// with no "-platform" argument: QT_QPA_PLATFORM when set (a list separated by
/// ';', each name without its ":options"); else the session type's plugin
/// (XDG_SESSION_TYPE "wayland" outside GNOME, "x11") followed by "xcb", Qt's
/// default here. A plain function of the variables.
std::vector<std::string> qtPlatformCandidates(const DisplayVariables& variables);

/// How a plugin is judged.
enum class DisplayKind {
  NeedsNone,  ///< offscreen, minimal: draws into memory, always starts
  X11,        ///< xcb: an X server must accept a connection at DISPLAY
  Wayland,    ///< a compositor must accept a connection at WAYLAND_DISPLAY
  Unknown,    ///< a plugin this check cannot judge: counted as unusable
};
DisplayKind displayKindOf(std::string_view plugin);

/// True when the first plugin of qtPlatformCandidates() that can start here is
/// one that needs no display or whose display accepts a connection now (an X
/// connection is made, authorised and closed again). False when Qt would find
/// none, and making a QApplication or QGuiApplication would end the process.
/// Blocks as long as the X server takes to answer, as Qt itself would; thread-safe.
bool guiDisplayAvailable();

}  // namespace vesk::platform

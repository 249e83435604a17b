#pragma once
// The desktop's foreground window, the process behind a window, and bringing
// a window to the front.
//
// On X11 this talks to the X server of $DISPLAY and relies on a window manager
// that follows the EWMH conventions. Elsewhere (no DISPLAY, Wayland without X)
// available() is false and every call does nothing and answers "none".
//
// Each call makes one or more round trips to the X server and blocks until it
// answers (normally well under a millisecond). A WindowSystem belongs to one
// thread at a time; separate objects may be used on separate threads.

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::platform {

/// A top-level window: its 32-bit X id, as a toolkit's window id gives it on
/// X11 (the client window, not the window manager's frame). 0 is no window.
using WindowId = std::uint32_t;

/// Who asks for an activation, as window managers weigh it.
enum class ActivationSource {
  /// An application asking for its own window: a window manager that prevents
  /// focus stealing may refuse and only mark the window as wanting attention.
  Application,
  /// A tool acting on the user's behalf (a pager or task bar): honoured.
  /// Right for a window that follows its host to the front, which the user
  /// has just brought there.
  UserTool
};

class WindowSystem {
 public:
  /// Connects to the X server of $DISPLAY; does not throw. Without one the
  /// object is unavailable.
  WindowSystem();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  /// True when an X server answered.
  bool available() const;

  /// The active (foreground) window, per the window manager; 0 when none is
  /// active or there is no window manager.
  WindowId activeWindow();

  /// The process id the window's owner declared (_NET_WM_PID); -1 when it
  /// declared none. The id is meaningful only for windows of this machine.
  long windowProcess(WindowId window);

  /// The top-level windows whose process is `pid`, in the window manager's
  /// stacking order, bottom first (without a window manager: among the root
  /// window's children, in their stacking order). Empty when there are none.
  std::vector<WindowId> processWindows(long pid);

  /// Asks the window manager to activate `window`: to show it (switching
  /// desktops and restoring it when needed), raise it and give it the focus.
  /// Also raises it directly, for window managers that leave stacking alone.
  /// Returns once the request is sent: false when it could not be, not
  /// whether the window manager obliged.
  bool activate(WindowId window, ActivationSource source = ActivationSource::UserTool);

  /// Marks `window` as transient for `owner` (WM_TRANSIENT_FOR), so the
  /// window manager keeps it above its owner; `owner` 0 removes the mark.
  bool setTransientFor(WindowId window, WindowId owner);

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace vesk::platform

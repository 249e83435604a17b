/*
 * Finds, activates and links top-level windows through one X11 connection, using the window
 * manager's EWMH properties. WindowSystem opens the connection when it is constructed and keeps it
 * until it is destroyed; its methods check available() first and return an empty, zero, -1 or
 * false result without a usable display. Activation first fetches a server time stamp, then sends
 * its request and raises the window.
 */
#include <platform/foreground_window.h>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace vesk::platform {
namespace {

/// Frees an xcb reply at scope end.
template <typename Reply>
struct ReplyPtr {
  Reply* reply;
  explicit ReplyPtr(Reply* r) : reply(r) {}
  ~ReplyPtr() { std::free(reply); }
  // A copy would free the same reply twice.
  ReplyPtr(const ReplyPtr&) = delete;
  ReplyPtr& operator=(const ReplyPtr&) = delete;
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

// Holds the connection and what is derived from it. The constructor may stop early at any step;
// the members' defaults then keep usable() false and tell the destructor what there is to release.
struct WindowSystem::Connection {
  xcb_connection_t* xcb = nullptr;
  int screenNumber = 0;
  xcb_screen_t* screen = nullptr;
  xcb_ewmh_connection_t ewmh{};
  bool ewmhReady = false;

  Connection() {
    // Without DISPLAY, xcb would not connect anyway; say so without trying.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    xcb = xcb_connect(nullptr, &screenNumber);
    // `xcb` stays set after a failure, as the error object too must be released by
    // xcb_disconnect().
    if (xcb_connection_has_error(xcb)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    // Steps to the screen that the display name chose: ":0.1" gives number 1 and so one step.
    // `rem` reaches zero when there is no such screen, which leaves `screen` null.
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    screen = it.rem ? it.data : nullptr;
    ewmhReady = xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(xcb, &ewmh), nullptr) != 0;
  }
  ~Connection() {
    if (ewmhReady) xcb_ewmh_connection_wipe(&ewmh);
    if (xcb) xcb_disconnect(xcb);
  }
  // Asks for the connection's error each time, since the server may go away long after a
  // successful start.
  bool usable() const { return xcb && !xcb_connection_has_error(xcb) && screen && ewmhReady; }

  /// The windows the window manager manages, bottom of the stack first; the
  /// root's children when no window manager publishes a list.
  std::vector<WindowId> clientWindows() {
    std::vector<WindowId> windows;
    xcb_ewmh_get_windows_reply_t list{};
    if (xcb_ewmh_get_client_list_stacking_reply(&ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, screenNumber),
                                                &list, nullptr)) {
      // The list points into the reply's memory, so it is copied before the wipe frees that.
      windows.assign(list.windows, list.windows + list.windows_len);
      xcb_ewmh_get_windows_reply_wipe(&list);
      return windows;
    }
    // These are the root's direct children, which under a window manager may be its frames rather
    // than the programs' own windows.
    ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(xcb, xcb_query_tree(xcb, screen->root), nullptr));
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    windows.assign(children, children + xcb_query_tree_children_length(tree.reply));
    return windows;
  }

  /// A server time stamp for the activation request: the time of a property
  /// change on a window of our own, as the conventions recommend.
  xcb_timestamp_t serverTime() {
    const xcb_window_t probe = xcb_generate_id(xcb);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window is never mapped, so nothing shows. It selects property changes at creation,
    // before the change below, so that the event cannot be missed.
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, probe, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // Appending zero bytes leaves the property's content alone but still raises a PropertyNotify
    // event, which carries the server's time.
    xcb_change_property(xcb, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(xcb);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // Blocks until the event arrives and discards every other event on this connection. A broken
    // connection gives null, and the time stays XCB_CURRENT_TIME.
    while (xcb_generic_event_t* event = xcb_wait_for_event(xcb)) {
      // The mask removes the top bit, which marks events sent by another client.
      const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                         reinterpret_cast<xcb_property_notify_event_t*>(event)->window == probe;
      if (found) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
      std::free(event);
      if (found) break;
    }
    xcb_destroy_window(xcb, probe);
    return time;
  }
};

WindowSystem::WindowSystem() : x_(std::make_unique<Connection>()) {}
WindowSystem::~WindowSystem() = default;

bool WindowSystem::available() const { return x_->usable(); }

WindowId WindowSystem::activeWindow() {
  if (!available()) return 0;
  xcb_window_t active = XCB_WINDOW_NONE;
  if (!xcb_ewmh_get_active_window_reply(&x_->ewmh, xcb_ewmh_get_active_window(&x_->ewmh, x_->screenNumber),
                                        &active, nullptr))
    return 0;
  return active;
}

// The number is what the client itself wrote in its window's _NET_WM_PID property; a window
// without one gives -1.
long WindowSystem::windowProcess(WindowId window) {
  if (!available() || window == 0) return -1;
  uint32_t pid = 0;
  if (!xcb_ewmh_get_wm_pid_reply(&x_->ewmh, xcb_ewmh_get_wm_pid(&x_->ewmh, window), &pid, nullptr)) return -1;
  return static_cast<long>(pid);
}

std::vector<WindowId> WindowSystem::processWindows(long pid) {
  std::vector<WindowId> found;
  if (!available() || pid <= 0) return found;
  const std::vector<WindowId> windows = x_->clientWindows();
  // Ask for every window's process at once: one round trip in all.
  std::vector<xcb_get_property_cookie_t> cookies;
  // One cookie per window, in the same order, so that index i below pairs each reply with its
  // window.
  for (WindowId window : windows) cookies.push_back(xcb_ewmh_get_wm_pid(&x_->ewmh, window));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    uint32_t owner = 0;
    // Windows that name no process, or have closed since the list was read, fail here and are left
    // out.
    if (xcb_ewmh_get_wm_pid_reply(&x_->ewmh, cookies[i], &owner, nullptr) && static_cast<long>(owner) == pid)
      found.push_back(windows[i]);
  }
  return found;
}

// True means that the requests went out, not that the window has the focus: the window manager
// decides that and may refuse.
bool WindowSystem::activate(WindowId window, ActivationSource source) {
  if (!available() || window == 0) return false;
  const xcb_timestamp_t time = x_->serverTime();
  const auto indication = source == ActivationSource::UserTool ? XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER
                                                               : XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL;
  xcb_ewmh_request_change_active_window(&x_->ewmh, x_->screenNumber, window, indication, time,
                                        activeWindow());
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  // Asks for the raise separately from the activation; a window manager that redirects such
  // requests handles this one as well.
  xcb_configure_window(x_->xcb, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  return xcb_flush(x_->xcb) > 0 && !xcb_connection_has_error(x_->xcb);
}

// An owner of 0 removes the link. The property is read from `owner` as one 32-bit item, so
// WindowId must stay as wide as an X window id.
bool WindowSystem::setTransientFor(WindowId window, WindowId owner) {
  if (!available() || window == 0) return false;
  xcb_void_cookie_t done =
      owner == 0 ? xcb_delete_property_checked(x_->xcb, window, XCB_ATOM_WM_TRANSIENT_FOR)
                 : xcb_change_property_checked(x_->xcb, XCB_PROP_MODE_REPLACE, window,
                                               XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  // Waits for the server's verdict, so a window that no longer exists gives false here instead of
  // an error event later.
  xcb_generic_error_t* error = xcb_request_check(x_->xcb, done);
  std::free(error);
  // Only the pointer is compared after the free; it is null when the server accepted the request.
  return error == nullptr;
}

}  // namespace vesk::platform

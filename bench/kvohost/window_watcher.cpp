#include "window_watcher.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
}

WindowWatcher::WindowWatcher() {
  connection_ = xcb_connect(nullptr, nullptr);
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection_);
  thread_ = std::thread([this] { watch(); });
}

WindowWatcher::~WindowWatcher() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  // An event of our own wakes the watching thread.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_connection_t* waker = xcb_connect(nullptr, nullptr);
  const xcb_window_t window = xcb_generate_id(waker);
  xcb_create_window(waker, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_window_attributes(waker, window, XCB_CW_EVENT_MASK, &mask);
  xcb_map_window(waker, window);
  xcb_flush(waker);
  thread_.join();
  xcb_disconnect(waker);
  xcb_disconnect(connection_);
}

std::string WindowWatcher::titleOf(unsigned window, int depth) {
  // The window manager maps a frame on the root; the title is on the client inside it.
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
  Reply<xcb_get_property_reply_t> name(
      xcb_get_property_reply(
          connection_,
          xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
          nullptr),
      &std::free);
  if (name && xcb_get_property_value_length(name.get()) > 0)
    return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
  if (!tree || depth == 0) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
    if (std::string title = titleOf(children[i], depth - 1); !title.empty()) return title;
  return {};
}

void WindowWatcher::watch() {
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
    const Clock::time_point at = Clock::now();
    const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
    const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
    std::free(event);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (stop_) return;
    }
    if (!mapped) continue;
    const std::string title = titleOf(window, 3);
    std::lock_guard<std::mutex> guard(mutex_);
    mapped_[title] = at;
  }
}

WindowWatcher::Clock::time_point WindowWatcher::mappedAt(const std::string& title) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = mapped_.find(title);
  return found == mapped_.end() ? Clock::time_point() : found->second;
}

// A second process for the platform tests.
//
//   platform_probe lock machine|user NAME try|hold
//       try:  prints the result of one try-acquire
//       hold: acquires (waiting), prints "held", holds until stdin closes
//   platform_probe replace PATH SIZE-A SIZE-B
//       replaces PATH with SIZE-A bytes of 'a', then SIZE-B bytes of 'b', ...
//       forever, and prints "writing" once the first replacement is done
//   platform_probe window TITLE
//       shows a top-level X window of this process, prints its id, keeps it
//       until stdin closes
#include <platform/atomic_file.h>
#include <platform/named_lock.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>
#include <xcb/xcb.h>

using namespace vesk::platform;

namespace {

const char* text(LockResult result) {
  switch (result) {
    case LockResult::Acquired:
      return "Acquired";
    case LockResult::Busy:
      return "Busy";
    case LockResult::TimedOut:
      return "TimedOut";
    case LockResult::Cancelled:
      return "Cancelled";
    case LockResult::Failed:
      return "Failed";
  }
  return "?";
}

int lock(const std::string& scopeText, const std::string& name, const std::string& mode) {
  const LockScope scope = scopeText == "machine" ? LockScope::Machine : LockScope::User;
  NamedLock lock(name, scope);
  if (mode == "try") {
    std::printf("%s\n", text(lock.tryAcquire()));
    return 0;
  }
  const LockResult result = lock.acquire();
  std::printf("%s\n", result == LockResult::Acquired ? "held" : text(result));
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}

int replace(const std::string& path, std::size_t sizeA, std::size_t sizeB) {
  const std::string a(sizeA, 'a'), b(sizeB, 'b');
  for (unsigned long round = 0;; ++round) {
    if (!replaceFile(path, round % 2 ? b : a, 0644)) return 1;
    if (round == 0) {
      std::printf("writing\n");
      std::fflush(stdout);
    }
  }
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return result;
}

int window(const std::string& title) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const xcb_window_t id = xcb_generate_id(x);
  const uint32_t values[] = {title.size() % 2 ? 0x3060c0u : 0xc06030u};
  xcb_create_window(x, XCB_COPY_FROM_PARENT, id, screen->root, 50, 50, 300, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, atom(x, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  xcb_map_window(x, id);
  xcb_flush(x);
  std::printf("%u\n", id);
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  xcb_disconnect(x);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "lock" && argc == 5) return lock(argv[2], argv[3], argv[4]);
  if (command == "replace" && argc == 5)
    return replace(argv[2], std::strtoul(argv[3], nullptr, 10), std::strtoul(argv[4], nullptr, 10));
  if (command == "window" && argc == 3) return window(argv[2]);
  std::fprintf(stderr, "usage: platform_probe lock|replace ...\n");
  return 2;
}

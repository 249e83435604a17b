// The credential window, shown by the real prompt program under Xvfb and
// answered with real key presses.
#include <gtest/gtest.h>
#include <testbench/testbench.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

#include "UTUtf8.h"
#include "proxy_dialog_texts.h"
#include "proxy_discovery.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;

using namespace meterly;

namespace {

const char* kProxy = "proxy.vesk.test:3128";

/// Finds the window whose title is `title`; empty when none appears in time.
std::string waitForWindow(const std::string& title, Milliseconds deadline = Milliseconds(40000)) {
  std::string id;
  waitUntil(
      [&] {
        ProgramResult found = runProgram({"xdotool", "search", "--name", "^" + title + "$"});
        if (!found.succeeded()) return false;
        id = found.out.substr(0, found.out.find('\n'));
        return !id.empty();
      },
      deadline, Milliseconds(50));
  return id;
}

bool windowGone(const std::string& title) {
  return waitUntil(
      [&] {
        return !runProgram({"xdotool", "search", "--name", "^" + title + "$"}).succeeded();
      },
      Milliseconds(30000));
}

void keys(const std::string& window, const std::vector<std::string>& actions) {
  // A window left alone may already be gone (its time limit), and needs no focus.
  if (actions.empty()) return;
  ASSERT_TRUE(runProgram({"xdotool", "windowactivate", "--sync", window}).succeeded());
  for (const std::string& action : actions) {
    if (action.rfind("key:", 0) == 0)
      runProgram({"xdotool", "key", "--clearmodifiers", action.substr(4)});
    else
      runProgram({"xdotool", "type", "--delay", "20", action});
  }
}

/// Keeps a screenshot for people to look at when VESK_SCREENSHOT_DIR is set.
void keepScreenshot(const DisplayServer& display, const std::string& name) {
  const char* folder = std::getenv("VESK_SCREENSHOT_DIR");
  fs::path target = folder ? fs::path(folder) / name : TestHome::makeTempDir("shot") / name;
  EXPECT_TRUE(display.screenshot(target));
}

struct Recorder {
  std::mutex lock;
  std::vector<bool> callbacks;
  std::vector<std::string> lines;
  std::atomic<bool> stop{false};

  ProxyPromptHooks hooks() {
    ProxyPromptHooks hooks;
    hooks.hostCallback = [this](bool shown) {
      std::lock_guard<std::mutex> guard(lock);
      callbacks.push_back(shown);
    };
    hooks.shuttingDown = [this] { return stop.load(); };
    hooks.log = [this](int, const std::string& text) {
      std::lock_guard<std::mutex> guard(lock);
      lines.push_back(text);
    };
    return hooks;
  }
};

}  // namespace

TEST(CredentialPrompt, TypedCredentialsComeBackExactly) {
  DisplayServer display;
  Recorder recorder;
  auto answer =
      std::async(std::launch::async, [&] { return AskProxyCredentials(kProxy, "de_DE", recorder.hooks()); });
  const std::string window = waitForWindow(std::string("Verbinden mit  ") + kProxy);
  ASSERT_FALSE(window.empty());
  keepScreenshot(display, "credential-prompt-de.png");
  keys(window, {"dom\\user:%41", "key:Tab", "p:a%41 ss", "key:Return"});
  auto credentials = answer.get();
  ASSERT_TRUE(credentials.has_value());
  EXPECT_EQ(credentials->user, "dom\\user:%41");
  EXPECT_EQ(credentials->password, "p:a%41 ss");
  EXPECT_EQ(recorder.callbacks, (std::vector<bool>{true, false}));
  EXPECT_TRUE(windowGone(std::string("Verbinden mit  ") + kProxy));
}

// The window's texts are no options of its toolkit: a proxy text that reads
// like one is shown as it is. The window of fixed size offers neither
// minimising nor maximising.
TEST(CredentialPrompt, TextsAreNoOptionsAndTheFixedWindowHasNoSizeButtons) {
  DisplayServer display;
  Recorder recorder;
  // Taken as the toolkit's option, it would load this style and widen the window.
  const fs::path style = TestHome::makeTempDir("style") / "wide.qss";
  writeFile(style, "QLineEdit { min-width: 1500px; }");
  const std::string proxy = "-stylesheet=" + style.string();
  auto answer =
      std::async(std::launch::async, [&] { return AskProxyCredentials(proxy, "en_US", recorder.hooks()); });
  const std::string window = waitForWindow("Connect to  " + proxy);
  ASSERT_FALSE(window.empty());
  keepScreenshot(display, "credential-prompt-options.png");
  ProgramResult geometry = runProgram({"xdotool", "getwindowgeometry", window});
  const std::size_t at = geometry.out.find("Geometry: ");
  ASSERT_NE(at, std::string::npos) << geometry.out;
  EXPECT_LT(std::stoi(geometry.out.substr(at + 10)), 1000) << geometry.out;
  // What the window asks of any window manager (this one draws its iconify
  // button whatever a window asks): no minimise or maximise function or
  // button, and no resizing.
  ProgramResult hints = runProgram({"xprop", "-id", window, "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS"});
  unsigned long flags = 0, functions = 0, decorations = 0;
  ASSERT_EQ(std::sscanf(hints.out.c_str(), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = %lx, %lx, %lx", &flags,
                        &functions, &decorations),
            3)
      << hints.out;
  EXPECT_EQ(flags & 0x3u, 0x3u) << hints.out;
  EXPECT_EQ(functions & 0x19u, 0u) << hints.out;    // all, minimise, maximise
  EXPECT_EQ(decorations & 0x61u, 0u) << hints.out;  // all, minimise, maximise buttons
  EXPECT_NE(functions & 0x20u, 0u) << hints.out;    // close
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
    EXPECT_EQ(hints.out.find(action), std::string::npos) << hints.out;
  keys(window, {"key:Escape"});
  EXPECT_FALSE(answer.get().has_value());
}

// A proxy's name may come from a script the network supplies: markup in it
// is shown as text, never drawn (as a heading, a link or a picture).
TEST(CredentialPrompt, MarkupInTheProxyTextIsShownAsText) {
  DisplayServer display;
  Recorder recorder;
  // Drawn as rich text, the picture alone would make the window this large.
  const std::string proxy = "<img width=1400 height=900 src=x><h1>big</h1>:3128";
  auto answer =
      std::async(std::launch::async, [&] { return AskProxyCredentials(proxy, "en_US", recorder.hooks()); });
  const std::string window = waitForWindow("Connect to  " + proxy);
  ASSERT_FALSE(window.empty());
  keepScreenshot(display, "credential-prompt-markup.png");
  ProgramResult geometry = runProgram({"xdotool", "getwindowgeometry", window});
  const std::size_t at = geometry.out.find("Geometry: ");
  ASSERT_NE(at, std::string::npos) << geometry.out;
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(geometry.out.c_str() + at, "Geometry: %dx%d", &width, &height), 2) << geometry.out;
  EXPECT_LT(width, 1000) << geometry.out;
  EXPECT_LT(height, 400) << geometry.out;
  keys(window, {"key:Escape"});
  EXPECT_FALSE(answer.get().has_value());
}

TEST(CredentialPrompt, CancelEmptyPasswordTimeOutAndShutdownGiveNothing) {
  DisplayServer display;
  struct Case {
    std::string what;
    std::string locale;
    std::vector<std::string> actions;
    bool stop;
    Milliseconds limit;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"escape", "zh_CN", {"key:Escape"}, false, Milliseconds(60000), ""},
      {"cancel button",
       "ko_KR",
       {"user", "key:Tab", "pw", "key:Tab", "key:Tab", "key:space"},
       false,
       Milliseconds(60000),
       ""},
      {"empty password", "ru_RU", {"user", "key:Return"}, false, Milliseconds(60000), ""},
      // Long enough for the window to be seen on a loaded machine before it ends.
      {"time-out",
       "xx_XX",
       {},
       false,
       Milliseconds(5000),
       "Timeout! User didn't input anything, close the dialog!"},
      {"shutdown", "", {}, true, Milliseconds(60000), "Product Shutdown!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder recorder;
    auto answer = std::async(std::launch::async, [&] {
      return AskProxyCredentials(kProxy, c.locale, recorder.hooks(),
                                 vesk::platform::credentialPromptProgram(), c.limit);
    });
    const std::string title = ToUtf8(proxyDialogCaption(proxyDialogTexts(c.locale), FromUtf8Lenient(kProxy)));
    const std::string window = waitForWindow(title);
    ASSERT_FALSE(window.empty());
    keepScreenshot(display, "credential-prompt-" + (c.locale.empty() ? "none" : c.locale) + ".png");
    keys(window, c.actions);
    if (c.stop) recorder.stop = true;
    EXPECT_FALSE(answer.get().has_value());
    EXPECT_EQ(recorder.callbacks, (std::vector<bool>{true, false}));
    if (!c.log.empty()) {
      EXPECT_NE(std::find(recorder.lines.begin(), recorder.lines.end(), c.log), recorder.lines.end());
    }
    EXPECT_TRUE(windowGone(title));
  }
}

TEST(CredentialPrompt, WithoutADisplayCountsAsCancelled) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  Recorder recorder;
  EXPECT_FALSE(AskProxyCredentials(kProxy, "en_US", recorder.hooks()).has_value());
  EXPECT_EQ(recorder.callbacks, (std::vector<bool>{true, false}));
}

TEST(CredentialPrompt, WindowEndsWithItsHost) {
  DisplayServer display;
  ChildProcess::Options options;
  options.pipeStdout = true;
  ChildProcess host({PROMPT_HOST, PROMPT_PROGRAM, kProxy}, options);
  ASSERT_EQ(host.readLine(), std::optional<std::string>("asking"));
  const std::string title = std::string("Connect to  ") + kProxy;
  ASSERT_FALSE(waitForWindow(title).empty());
  host.stop(Milliseconds(0));
  EXPECT_TRUE(windowGone(title));
}

// A prompt program that others could have replaced never sees the credentials.
TEST(CredentialPrompt, UntrustedProgramIsNotStarted) {
  DisplayServer display;
  const fs::path copy = TestHome::makeTempDir("prompt") / "vesk-credential-prompt";
  fs::copy_file(PROMPT_PROGRAM, copy);
  fs::permissions(copy, fs::perms::all);  // writable by everyone
  Recorder recorder;
  EXPECT_FALSE(AskProxyCredentials(kProxy, "en_US", recorder.hooks(), copy).has_value());
  EXPECT_NE(
      std::find(recorder.lines.begin(), recorder.lines.end(), "The credential prompt could not be started"),
      recorder.lines.end());
}

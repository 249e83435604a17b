#pragma once
// A dialog host inside the test process, on its own display, and the means
// to request dialogs from a second process and to answer them with real
// clicks and keys.

#include <kvohost/kvohost.h>
#include <testbench/testbench.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace kvotest {

/// Runs the host's event loop until `condition` holds or `limitMs` passes.
bool spinUntil(const std::function<bool()>& condition, int limitMs = 15000);

/// The visible window whose object name is `name` (the form's name), waiting for it; null when none shows.
QWidget* waitForWindow(const QString& name, int limitMs = 15000);
/// Counts the visible windows named `name`.
int visibleWindows(const QString& name);

/// A real click of the X server's pointer in the middle of the child `child` of `window`.
void click(QWidget* window, const QString& child);
/// A real click into the X window `window` of any process, `inset` pixels in from its corner.
void clickWindow(unsigned long window, int inset = 100);
/// Real key presses (xdotool key names, e.g. "Return", "Escape", "Tab") into `window`.
void press(QWidget* window, const QString& keys);
/// Writes a screenshot of `window` (the screen cropped to it) under the screenshot folder.
void screenshot(QWidget* window, const QString& name);

/// A request sent by the vesk-request program, a second process.
class Request {
 public:
  Request(const QString& code, const QStringList& attributes, bool wait = true);
  /// Waits for the program to end (serving meanwhile); its exit code, -2 when it did not end.
  int finish(int limitMs = 15000);
  /// The reply's attributes, after `finish`.
  QMap<QString, QString> reply() const { return reply_; }
  void kill();

 private:
  std::unique_ptr<vesk::testbench::ChildProcess> child_;
  QString outFile_;
  QMap<QString, QString> reply_;
};

/// The host of every test in this process: a display, and KVOQtApplication
/// serving the prefix `prefix()`.
class Host {
 public:
  static Host& get();
  static QString prefix() { return QStringLiteral("dialog-tests"); }
  KVOQtApplication& app() { return *app_; }

 private:
  Host();
  friend struct std::default_delete<Host>;
  ~Host() = default;
  std::unique_ptr<vesk::testbench::DisplayServer> display_;
  std::unique_ptr<KVOQtApplication> app_;
};

}  // namespace kvotest

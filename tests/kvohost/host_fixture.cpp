#include "host_fixture.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

// Memory that the desktop bus and font libraries keep until the process ends;
// the sanitizer builds' leak checker ignores them, and only them.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}

namespace kvotest {
namespace tb = vesk::testbench;

bool spinUntil(const std::function<bool()>& condition, int limitMs) {
  if (condition()) return true;
  // Without the application (its display did not start) an event loop never
  // ends: the tear-down of a test whose set-up failed would hang.
  if (!QCoreApplication::instance()) return false;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  check.start(5);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
  return condition();
}

int visibleWindows(const QString& name) {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == name && widget->isVisible()) ++count;
  return count;
}

QWidget* waitForWindow(const QString& name, int limitMs) {
  QWidget* found = nullptr;
  spinUntil(
      [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (widget->objectName() == name && widget->isVisible() && widget->windowHandle() &&
              widget->windowHandle()->isExposed())
            found = widget;
        return found != nullptr;
      },
      limitMs);
  if (!found)
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible())
        ADD_FAILURE() << widget->objectName().toStdString() << " " << widget->metaObject()->className()
                      << ": " << name.toStdString() << " visible " << widget->isVisible() << " exposed "
                      << (widget->windowHandle() && widget->windowHandle()->isExposed()) << " at "
                      << widget->geometry().width() << "x" << widget->geometry().height();
  // Let the window manager finish placing it before the pointer goes there.
  if (found) spinUntil([] { return false; }, 150);
  return found;
}

namespace {
void xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const tb::ProgramResult result = tb::runProgram(argv, tb::Milliseconds(10000));
  ASSERT_EQ(result.exitCode, 0) << result.err;
}
}  // namespace

void click(QWidget* window, const QString& child) {
  ASSERT_NE(window, nullptr);
  QWidget* target = child.isEmpty() ? window : window->findChild<QWidget*>(child);
  ASSERT_NE(target, nullptr) << child.toStdString();
  ASSERT_TRUE(target->isVisible()) << child.toStdString();
  const QPoint centre = target->mapToGlobal(target->rect().center());
  // No --sync: it waits for a motion that never comes when the pointer is there already.
  xdotool(
      {"mousemove", std::to_string(centre.x()), std::to_string(centre.y()), "sleep", "0.05", "click", "1"});
  spinUntil([] { return false; }, 50);
}

void clickWindow(unsigned long window, int inset) {
  const std::string id = std::to_string(window);
  xdotool({"mousemove", "--window", id, std::to_string(inset), std::to_string(inset), "sleep", "0.05",
           "click", "1"});
  spinUntil([] { return false; }, 50);
}

void press(QWidget* window, const QString& keys) {
  ASSERT_NE(window, nullptr);
  const std::string id = std::to_string(window->winId());
  xdotool({"windowactivate", "--sync", id});
  spinUntil([&] { return window->isActiveWindow(); }, 10000);  // keys go to the active window
  std::vector<std::string> arguments{"key", "--clearmodifiers"};
  for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) arguments.push_back(key.toStdString());
  xdotool(arguments);
  spinUntil([] { return false; }, 50);
}

void screenshot(QWidget* window, const QString& name) {
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  spinUntil([] { return false; }, 200);  // painted
  const QRect frame = window->frameGeometry();
  QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (shot.width() < 10 || shot.height() < 10) shot = window->grab();  // e.g. a frameless window
  EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name)));
}

Request::Request(const QString& code, const QStringList& attributes, bool wait) {
  outFile_ = QString::fromStdString((tb::TestHome::tmpDir() / "request-XXXXXX").string());
  static int serial = 0;
  outFile_.replace(QStringLiteral("XXXXXX"), QString::number(++serial));
  QFile::remove(outFile_);
  std::vector<std::string> argv{VESK_REQUEST};
  if (!wait) argv.push_back("--no-wait");
  argv.push_back(Host::prefix().toStdString());
  argv.push_back(code.toStdString());
  for (const QString& attribute : attributes) argv.push_back(attribute.toStdString());
  tb::ChildProcess::Options options;
  options.stdoutFile = outFile_.toStdString();
  child_ = std::make_unique<tb::ChildProcess>(argv, options);
}

int Request::finish(int limitMs) {
  if (!spinUntil([&] { return !child_->running(); }, limitMs)) return -2;
  const std::optional<int> code = child_->wait(tb::Milliseconds(1000));
  QFile out(outFile_);
  if (out.open(QIODevice::ReadOnly))
    for (const QByteArray& line : out.readAll().split('\n')) {
      const int equals = line.indexOf('=');
      if (equals > 0)
        reply_.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
  return code.value_or(-2);
}

void Request::kill() { child_->stop(tb::Milliseconds(100)); }

namespace {
std::unique_ptr<Host>& theHost() {
  static std::unique_ptr<Host> host;
  return host;
}

/// Ends the host after the last test, before static destruction, which Qt's
/// application object does not survive.
class HostEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { theHost().reset(); }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new HostEnvironment);
}  // namespace

Host& Host::get() {
  if (!theHost()) theHost().reset(new Host);
  return *theHost();
}

Host::Host() {
  display_ = std::make_unique<tb::DisplayServer>();
  // The forms draw without OpenGL; the GL integration's driver keeps memory
  // that the sanitizer builds would report when its plugin is unloaded.
  qputenv("QT_XCB_GL_INTEGRATION", "none");
  static int argc = 2;
  static std::string prefix = Host::prefix().toStdString();
  static char name[] = "kvohost_dialog_tests";
  static char* argv[] = {name, prefix.data(), nullptr};
  app_ = std::make_unique<KVOQtApplication>(argc, argv, true);
  app_->initialize();
}

}  // namespace kvotest

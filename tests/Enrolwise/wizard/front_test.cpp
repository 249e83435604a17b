// Under a real window manager the wizard follows its parent process's
// window to the front.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "platform/foreground_window.h"
#include "testbench/environment.h"
#include "wizard_fixture.h"

using namespace vesk::enrolwise;
using namespace wizardtest;
using vesk::platform::WindowId;

TEST(WizardFront, ComesInFrontOfItsParentProcessWindow) {
  vesk::platform::WindowSystem windows;
  ASSERT_TRUE(windows.available());
  QWidget host;
  host.setWindowTitle(QStringLiteral("Host window"));
  host.resize(900, 800);
  host.show();
  const auto hostId = static_cast<WindowId>(host.winId());

  const QString resources =
      writePages(QString::fromStdString(vesk::testbench::TestHome::makeTempDir("pages").string()),
                 {{"Start.html", page("Start", "")}});
  bool hostWasActive = false;
  bool wizardCameBack = false;
  QTimer watch;
  auto* start = new ScriptedHandler([&](ScriptedHandler& h, const QString&) {
    CPortalWnd* window = h.mpCPortalWnd;
    const auto wizardId = static_cast<WindowId>(window->winId());
    int phase = 0;
    QObject::connect(&watch, &QTimer::timeout, [&, window, wizardId, phase]() mutable {
      const WindowId active = windows.activeWindow();
      if (phase == 0 && active == wizardId) {
        // The user brings the host's window to the front; the wizard holds
        // still until the window manager has done so...
        window->setBringToFrontActive(false);
        windows.activate(hostId);
        phase = 1;
      } else if (phase == 1 && active == hostId) {
        hostWasActive = true;
        window->setBringToFrontActive(true);
        phase = 2;
      } else if (phase == 2 && active == wizardId) {
        // ...and then follows it to the front.
        wizardCameBack = true;
        watch.stop();
        window->done(1);
      }
    });
    watch.start(20);
    // A wizard that never comes back fails the test instead of hanging it.
    QTimer::singleShot(15000, window, [window] { window->done(1); });
  });
  const int result = runWizard(resources, QStringLiteral("Start.html"), start, WizardDescription{},
                               static_cast<int>(QCoreApplication::applicationPid()));
  EXPECT_EQ(result, WizardFinished);
  EXPECT_TRUE(hostWasActive);
  EXPECT_TRUE(wizardCameBack);
}

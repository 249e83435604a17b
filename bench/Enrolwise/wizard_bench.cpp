// How long the wizard takes to show its first page and to step to the next,
// beside a bare web view loading the same pages in the same process, and
// whether 100 runs leave a window, a working folder, a descriptor or memory
// behind.

#include <Enrolwise/BrowserWidget.h>
#include <Enrolwise/Enrolwise.h>
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Validators.h>
#include <Enrolwise/Wizard.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebView>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/process_memory.h"
#include "testbench/display_server.h"
#include "testbench/environment.h"

using namespace vesk::enrolwise;

namespace {

constexpr int kRounds = 30;

QString pageText(const QString& title) {
  QString rows;
  for (int i = 0; i < 40; ++i)
    rows += QStringLiteral("<tr><td>Row %1</td><td><input name=\"f%1\"></td></tr>").arg(i);
  return QStringLiteral(
             "<!DOCTYPE html><html><head><title>%1</title></head><body><h1>%1</h1>"
             "<form name=\"f\"><table>%2</table></form></body></html>")
      .arg(title, rows);
}

QString writePages() {
  const QString root = QString::fromStdString(vesk::testbench::TestHome::makeTempDir("bench").string()) +
                       QStringLiteral("/en-US");
  QDir().mkpath(root + QStringLiteral("/Webdepot"));
  for (const char* name : {"First.html", "Second.html"}) {
    QFile file(root + QStringLiteral("/Webdepot/") + QLatin1String(name));
    file.open(QIODevice::WriteOnly);
    file.write(pageText(QLatin1String(name)).toUtf8());
  }
  return root;
}

// A page counts as shown once it has loaded and its window is on the screen
// and painted: a window still being mapped would otherwise charge its
// mapping to whatever is measured next.
void waitUntilShown(QWidget* window) {
  QElapsedTimer limit;
  limit.start();
  while ((!window->windowHandle() || !window->windowHandle()->isExposed()) && limit.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  QCoreApplication::processEvents();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A bare view: milliseconds to the first page, and from there to the second.
// It starts loading before it is shown, in the wizard's order.
std::pair<double, double> bareView(const QString& root) {
  QElapsedTimer clock;
  clock.start();
  QWebView view;
  view.resize(780, 690);
  QEventLoop loop;
  QObject::connect(&view, &QWebView::loadFinished, &loop, &QEventLoop::quit);
  view.load(QUrl::fromLocalFile(root + QStringLiteral("/Webdepot/First.html")));
  view.show();
  loop.exec();
  waitUntilShown(&view);
  const double first = clock.nsecsElapsed() / 1e6;
  clock.restart();
  view.load(QUrl::fromLocalFile(root + QStringLiteral("/Webdepot/Second.html")));
  loop.exec();
  return {first, clock.nsecsElapsed() / 1e6};
}

class TimedHandler : public CPageHandler {
 public:
  explicit TimedHandler(std::function<void(CPortalWnd*)> loaded) : mLoaded(std::move(loaded)) {}
  void processDocComplete(QString) override { mLoaded(mpCPortalWnd); }
  void processBeforeNavigate(QString, bool&) override {}

 private:
  std::function<void(CPortalWnd*)> mLoaded;
};

// The wizard: milliseconds from the call to its first page, and from asking
// for the next page to its completed load. The first page counts once shown.
std::pair<double, double> wizard(void* instance) {
  QElapsedTimer clock;
  double first = 0, step = 0;
  bool onSecond = false;
  clock.start();
  auto* handler = new TimedHandler([&](CPortalWnd* window) {
    if (!onSecond) {
      waitUntilShown(window);
      first = clock.nsecsElapsed() / 1e6;
      onSecond = true;
      clock.restart();
      window->openPage(QStringLiteral("Second.html"));
    } else {
      step = clock.nsecsElapsed() / 1e6;
      QTimer::singleShot(0, window, [window] { window->done(1); });
    }
  });
  RunWizard(instance, QStringLiteral("First.html"), handler);
  return {first, step};
}

int descriptorCount() {
  return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

int workingFolders() {
  return QDir(QDir::tempPath()).entryList({QStringLiteral("EW*")}, QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The validators' patterns on long input built to make a backtracking
// matcher try every split.
void hostileValidatorInput() {
  namespace v = vesk::enrolwise::validators;
  QString dotted = QStringLiteral("a@");
  for (int i = 0; i < 5000; ++i) dotted += QStringLiteral("a.");
  const struct {
    const char* name;
    bool (*check)(const QString&);
    QString text;
  } cases[] = {
      {"e-mail, 10000 domain characters", v::isValidEmail, dotted + QStringLiteral("!")},
      {"e-mail, 10000 letters", v::isValidEmail,
       QStringLiteral("a@") + QString(10000, QLatin1Char('a')) + QStringLiteral("#.")},
      {"free text, 100000 letters", v::isValidFreeText, QString(100000, QLatin1Char('a'))},
      {"US zip, 10000 hyphens", v::isValidUsZipCode,
       QStringLiteral("12345") + QString(10000, QLatin1Char('-')) + QStringLiteral("x")},
      {"wide text, 100000 characters", v::isValidWideText, QString(100000, QChar(0x4E00))},
  };
  for (const auto& c : cases) {
    QElapsedTimer clock;
    clock.start();
    const bool accepted = c.check(c.text);
    std::printf("validator   %-32s %7.2f ms (%s)\n", c.name, clock.nsecsElapsed() / 1e6,
                accepted ? "accepted" : "refused");
  }
}

}  // namespace

int main(int argc, char** argv) {
  vesk::testbench::DisplayServer display;
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  const QString root = writePages();
  void* instance = EWCreateInstance();
  const std::u16string location = root.toStdU16String();
  EWSetResourceLocation(instance, location.c_str(), -1);

  // Warm both up once: the engine's first start is shared by both.
  bareView(root);
  wizard(instance);

  std::vector<double> bareFirst, bareStep, wizardFirst, wizardStep;
  for (int i = 0; i < kRounds; ++i) {
    auto [f, s] = bareView(root);
    bareFirst.push_back(f);
    bareStep.push_back(s);
    auto [wf, ws] = wizard(instance);
    wizardFirst.push_back(wf);
    wizardStep.push_back(ws);
  }
  std::printf("first page  bare %7.2f ms  wizard %7.2f ms  ratio %.2f (limit 1.25)\n", median(bareFirst),
              median(wizardFirst), median(wizardFirst) / median(bareFirst));
  std::printf("next page   bare %7.2f ms  wizard %7.2f ms  more  %.2f ms (limit 10)\n", median(bareStep),
              median(wizardStep), median(wizardStep) - median(bareStep));

  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const int windowsBefore = QApplication::topLevelWidgets().size();
  const int descriptorsBefore = descriptorCount();
  const int foldersBefore = workingFolders();
  const long long heapBefore = static_cast<long long>(vesk::platform::heapBytesInUse());
  const long long residentBefore = static_cast<long long>(vesk::platform::residentBytes());
  for (int i = 0; i < 100; ++i) wizard(instance);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const long long heapGrown = static_cast<long long>(vesk::platform::heapBytesInUse()) - heapBefore;
  const long long residentGrown = static_cast<long long>(vesk::platform::residentBytes()) - residentBefore;
  std::printf(
      "100 runs    windows %+d  working folders %+d  descriptors %+d  heap %+lld KiB  resident %+lld KiB\n",
      int(QApplication::topLevelWidgets().size()) - windowsBefore, workingFolders() - foldersBefore,
      descriptorCount() - descriptorsBefore, heapGrown / 1024, residentGrown / 1024);
  EWReleaseInstance(instance);
  hostileValidatorInput();
  return 0;
}

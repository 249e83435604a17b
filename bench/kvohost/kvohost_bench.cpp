// kvohost_bench: how fast a request's window is mapped (compared with zenity
// --error in the same run), what an idle host costs, and whether memory grows
// over 1,000 dialogs. Starts its own display.
#include <kvohost/kvohost.h>
#include <kvopipe/kvopipe.h>
#include <testbench/testbench.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {
namespace tb = vesk::testbench;

void spin(const std::function<bool()>& done, int limitMs) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  // A timer of this scope: a single-shot one would outlive the wait by up to
  // limitMs and count, thousands of them, as the host's memory.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(limitMs);
  if (!done()) loop.exec();
}

QWidget* mappedWindow(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
      return w;
  return nullptr;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

long residentKiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

/// Milliseconds from posting a message box request to its window being exposed.
double requestToMapped() {
  QElapsedTimer clock;
  clock.start();
  std::thread client([] {
    auto session =
        KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(QStringLiteral("kvohost-bench")));
    auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("kvo.MessageBox")));
    packet->setAttribute(QStringLiteral("title"), QStringLiteral("Benchmark"));
    if (session) session->post(packet.get());
  });
  QWidget* window = nullptr;
  spin([&] { return (window = mappedWindow(QStringLiteral("kvo_MessageBox"))) != nullptr; }, 10000);
  const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  client.join();
  if (window) window->close();
  spin([] { return false; }, 30);
  return elapsed;
}

/// Milliseconds from starting `zenity --error` to xdotool seeing its window mapped.
double zenityToMapped() {
  QElapsedTimer clock;
  clock.start();
  tb::ChildProcess zenity({"zenity", "--error", "--title=kvobenchzenity", "--text=Benchmark"});
  double elapsed = -1;
  while (clock.elapsed() < 10000) {
    const tb::ProgramResult found = tb::runProgram(
        {"xdotool", "search", "--onlyvisible", "--name", "^kvobenchzenity$"}, tb::Milliseconds(2000));
    if (found.exitCode == 0) {
      elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      break;
    }
  }
  zenity.stop(tb::Milliseconds(500));
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  tb::DisplayServer display;
  int qtArgc = 2;
  char name[] = "kvohost_bench";
  char prefix[] = "kvohost-bench";
  char* qtArgv[] = {name, prefix, nullptr};
  KVOQtApplication app(qtArgc, qtArgv, true);
  app.initialize();
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;

  std::vector<double> ours, theirs;
  requestToMapped();  // the first form loads the plugins and fonts
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(requestToMapped());
    theirs.push_back(zenityToMapped());
  }
  std::printf(
      "request to mapped window: median %.1f ms over %d (zenity --error: median %.1f ms); ratio %.2f\n",
      median(ours), rounds, median(theirs), median(ours) / median(theirs));

  const std::clock_t cpuBefore = std::clock();
  QElapsedTimer wall;
  wall.start();
  {
    QEventLoop idle;  // nothing but the host's own timers runs
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
  }
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  std::printf("idle host: %.3f%% of a core over %.1f s\n",
              100.0 * cpuMs / static_cast<double>(wall.elapsed()),
              static_cast<double>(wall.elapsed()) / 1000.0);

  auto dialogs = [&](int count) {
    for (int i = 0; i < count; ++i) {
      std::atomic<int> answer{-100};
      std::thread client(
          [&] { answer = kvoMessageBox(QStringLiteral("Dialog %1").arg(i), "Bench", 1, "OK", 1); });
      QWidget* window = nullptr;
      spin([&] { return (window = mappedWindow(QStringLiteral("kvo_MessageBox"))) != nullptr; }, 10000);
      if (window) window->close();
      spin([&] { return answer.load() != -100; }, 10000);
      client.join();
    }
    spin([] { return false; }, 100);
  };
  dialogs(100);
  const long before = residentKiB();
  dialogs(1000);
  const long after = residentKiB();
  std::printf("memory over 1000 dialogs: %ld KiB after 100, %ld KiB after 1100 (%+ld KiB)\n", before, after,
              after - before);
  app.uninitialize();
  return 0;
}

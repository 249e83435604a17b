// kvohost_bench: how fast a request's window is mapped (compared in pairs
// with a resident bare Qt program showing a QMessageBox, both seen by the
// same X watcher outside Qt), the round trip of a request that opens no
// window (compared with a bare socket's), what an idle host costs, and
// whether memory grows over 1,000 dialogs. Starts its own display.
#include "window_watcher.h"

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
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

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

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values.empty()
             ? 0
             : values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

double msSince(WindowWatcher::Clock::time_point start, WindowWatcher::Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

/// Milliseconds from sending a message box request to the watcher seeing its window mapped.
double requestToMapped(WindowWatcher& watcher, const std::string& title) {
  const auto start = WindowWatcher::Clock::now();
  std::thread client([&title] {
    auto session =
        KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(QStringLiteral("kvohost-bench")));
    auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("kvo.MessageBox")));
    packet->setAttribute(QStringLiteral("title"), QStringLiteral("Benchmark"));
    packet->setAttribute(QStringLiteral("caption"), QString::fromStdString(title));
    if (session) session->post(packet.get());
  });
  WindowWatcher::Clock::time_point mapped;
  spin([&] { return (mapped = watcher.mappedAt(title)) != WindowWatcher::Clock::time_point(); }, 10000);
  client.join();
  spin([] { return mappedWindow(QStringLiteral("kvo_MessageBox")) != nullptr; }, 1000);
  if (QWidget* window = mappedWindow(QStringLiteral("kvo_MessageBox"))) window->close();
  spin([] { return false; }, 30);
  return mapped == WindowWatcher::Clock::time_point() ? -1 : msSince(start, mapped);
}

/// Milliseconds from asking the resident bare program for a message box to
/// the watcher seeing it mapped.
double bareToMapped(WindowWatcher& watcher, tb::ChildProcess& bare, const std::string& title) {
  const auto start = WindowWatcher::Clock::now();
  bare.write(title + "\n");
  WindowWatcher::Clock::time_point mapped;
  spin([&] { return (mapped = watcher.mappedAt(title)) != WindowWatcher::Clock::time_point(); }, 10000);
  bare.write("close\n");
  spin([] { return false; }, 30);
  return mapped == WindowWatcher::Clock::time_point() ? -1 : msSince(start, mapped);
}

/// Round trips of a request that opens no window, from a client thread, in ms.
std::vector<double> noWindowRoundTrips(int count) {
  std::vector<double> times;
  std::atomic<bool> done{false};
  std::thread client([&] {
    auto session =
        KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(QStringLiteral("kvohost-bench")));
    for (int i = 0; session && i < count; ++i) {
      auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("vesk.TestInternal")));
      auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
      const auto start = WindowWatcher::Clock::now();
      if (!session->send(packet.get(), response.get(), 5000)) break;
      times.push_back(msSince(start, WindowWatcher::Clock::now()));
    }
    done = true;
  });
  spin([&] { return done.load(); }, 120000);
  client.join();
  return times;
}

/// Round trips of 64 bytes over a bare local socket pair between two threads, in ms.
std::vector<double> bareSocketRoundTrips(int count) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
  std::thread echo([&] {
    char buffer[64];
    for (int i = 0; i < count; ++i) {
      if (::read(ends[1], buffer, sizeof buffer) <= 0) break;
      if (::write(ends[1], buffer, sizeof buffer) <= 0) break;
    }
  });
  std::vector<double> times;
  char buffer[64] = {};
  for (int i = 0; i < count; ++i) {
    const auto start = WindowWatcher::Clock::now();
    if (::write(ends[0], buffer, sizeof buffer) <= 0 || ::read(ends[0], buffer, sizeof buffer) <= 0) break;
    times.push_back(msSince(start, WindowWatcher::Clock::now()));
  }
  echo.join();
  ::close(ends[0]);
  ::close(ends[1]);
  return times;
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

  WindowWatcher watcher;
  tb::ChildProcess::Options pipeIn;
  pipeIn.pipeStdin = true;
  tb::ChildProcess bare(
      {(QCoreApplication::applicationDirPath() + QStringLiteral("/kvohost_bare_message_box")).toStdString()},
      pipeIn);
  // The first window of each loads the plugins and fonts.
  requestToMapped(watcher, "kvobench-ours-warm");
  bareToMapped(watcher, bare, "kvobench-bare-warm");
  std::vector<double> ours, theirs;
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(requestToMapped(watcher, "kvobench-ours-" + std::to_string(i)));
    theirs.push_back(bareToMapped(watcher, bare, "kvobench-bare-" + std::to_string(i)));
  }
  bare.closeStdin();
  std::printf(
      "request to mapped window: median %.1f ms over %d (bare Qt message box: median %.1f ms); ratio %.2f\n",
      median(ours), rounds, median(theirs), median(ours) / median(theirs));

  const std::vector<double> trips = noWindowRoundTrips(2000);
  const std::vector<double> bareTrips = bareSocketRoundTrips(2000);
  std::printf("no-window round trip: p99 %.3f ms, median %.3f ms over %zu (bare socket: p99 %.3f ms)\n",
              percentile(trips, 0.99), median(trips), trips.size(), percentile(bareTrips, 0.99));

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

// A host program for the tests that need a process of their own: one whose
// environment (proxy variables, probe host) is set before the library loads.
//
//   network_probe discover         refreshes the service URIs, prints "result N"
//                                  and "prompt TITLE" when the credential prompt
//                                  was answered (VESK_TEST_PROMPT_ANSWER=user:password);
//                                  with VESK_TEST_NO_APPLICATION set, without any
//                                  Qt application
//   network_probe wait             prints "waiting", waits for the start-up proxy
//                                  reading, then prints "waited MS cpu MS ticks N":
//                                  wall and processor time of the wait, and how
//                                  often a 50 ms timer fired meanwhile
//   network_probe load LIBRARY     loads the shared library, prints "loaded N"
//                                  (its EWDetectInternet answer, or "loaded none"),
//                                  moves to the root folder, waits for a line on
//                                  standard input, unloads it, prints "unloaded
//                                  kept" when the library is still mapped, else
//                                  "unloaded gone", and ends
#include "network/EWURIDiscoveryWebService.h"
#include "network/StartupProbe.h"
#include "network_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

namespace {

int discover(int argc, char** argv) {
  // A host without a widget application: nobody can be asked for credentials.
  if (std::getenv("VESK_TEST_NO_APPLICATION")) {
    std::cout << "result " << vesk::enrolwise::refreshServiceURIs() << std::endl;
    return 0;
  }
  QApplication application(argc, argv);
  std::shared_ptr<vesk::enrolwise::nettest::PromptSeen> seen;
  if (const char* answer = std::getenv("VESK_TEST_PROMPT_ANSWER")) {
    const QString text = QString::fromUtf8(answer);
    const int colon = text.indexOf(QLatin1Char(':'));
    seen = vesk::enrolwise::nettest::answerNextPrompt(
        text.left(colon), text.mid(colon + 1), true,
        vesk::enrolwise::nettest::screenshotPath("discovery-prompt.png"));
  }
  const int result = vesk::enrolwise::refreshServiceURIs();
  if (seen && seen->shown) std::cout << "prompt " << seen->title.toStdString() << "\n";
  std::cout << "result " << result << std::endl;
  return 0;
}

int waitForProxy(int argc, char** argv) {
  QApplication application(argc, argv);
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(50);
  std::cout << "waiting" << std::endl;
  QElapsedTimer wall;
  wall.start();
  const std::clock_t cpuBefore = std::clock();
  vesk::enrolwise::waitForSystemProxy();
  const std::clock_t cpuAfter = std::clock();
  std::cout << "waited " << wall.elapsed() << " cpu " << (cpuAfter - cpuBefore) * 1000 / CLOCKS_PER_SEC
            << " ticks " << ticks << std::endl;
  return 0;
}

/// Whether a file of this name is mapped into the process.
bool mapped(const QString& fileName) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(("/" + fileName + "\n").toUtf8());
}

int load(const char* path) {
  // The name is handed on as given: a relative one stays relative.
  QLibrary library(QString::fromLocal8Bit(path));
  if (!library.load()) {
    std::cout << "not loaded " << library.errorString().toStdString() << std::endl;
    return 1;
  }
  using Detect = int (*)();
  const auto detect = reinterpret_cast<Detect>(library.resolve("EWDetectInternet"));
  if (detect) {
    std::cout << "loaded " << detect() << std::endl;
  } else {
    std::cout << "loaded none" << std::endl;
  }
  // Hosts change their folder: a relative name explains nothing afterwards.
  QDir::setCurrent(QStringLiteral("/"));
  std::string line;
  std::getline(std::cin, line);
  library.unload();
  std::cout << (mapped(QFileInfo(QString::fromLocal8Bit(path)).fileName()) ? "unloaded kept"
                                                                           : "unloaded gone")
            << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "discover") return discover(argc, argv);
  if (command == "wait") return waitForProxy(argc, argv);
  if (command == "load" && argc > 2) return load(argv[2]);
  std::fprintf(stderr, "usage: network_probe discover | wait | load LIBRARY\n");
  return 2;
}

// vesk-network: asks the wizard library whether the internet answered its
// load-time look-up, and refreshes the cached service URLs.
//
//   vesk-network [--wait] [--discover]
//
// Run it inside the test bench (tests/support/isolate) or with every host
// setting pointing at this machine: the library looks up its probe host as
// soon as it is loaded.
#include <Enrolwise/Enrolwise.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>

#include <platform/display.h>

#include "command_line.h"

namespace {

void usage(FILE* out) {
  std::fputs(
      "usage: vesk-network [--wait] [--discover]\n"
      "Prints the wizard library's reachability answer at once (-1 while its load-time\n"
      "look-up runs). --wait then waits up to 30 seconds for the look-up to end and\n"
      "prints it again. --discover refreshes the service URLs (VESK_DIRECTORY_URL,\n"
      "VESK_DIRECTORY_SERVICES) through the system proxy and prints 0 (all found) or 1;\n"
      "a proxy that asks for credentials opens the credential dialog.\n"
      "--version prints the version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  bool wait = false;
  bool discover = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wait") == 0) {
      wait = true;
    } else if (std::strcmp(argv[i], "--discover") == 0) {
      discover = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else if (vesk::examples::isVersion("vesk-network", argv[i])) {
      return 0;
    } else {
      vesk::examples::unknownOption("vesk-network", argv[i]);
    }
  }
  std::printf("internet at start: %d\n", EWDetectInternet());
  if (wait) {
    QElapsedTimer waited;
    waited.start();
    while (EWDetectInternet() == -1 && waited.elapsed() < 30000) QThread::msleep(20);
    std::printf("internet: %d\n", EWDetectInternet());
  }
  if (discover) {
    // The credential dialog needs a widget application, which needs a display;
    // without one the discovery still runs, and a proxy's question counts as
    // cancelled.
    std::unique_ptr<QCoreApplication> application;
    if (vesk::platform::guiDisplayAvailable())
      application = std::make_unique<QApplication>(argc, argv);
    else
      application = std::make_unique<QCoreApplication>(argc, argv);
    std::printf("service URLs: %d\n", EWURIDiscover());
  }
  return 0;
}

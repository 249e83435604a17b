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
#include <memory>

#include <platform/display.h>

#include "qt_command_line.h"

namespace {

void usage(FILE* out) {
  std::fputs(
      "usage: vesk-network [--wait] [--discover]\n"
      "Prints the wizard library's reachability answer at once (-1 while its load-time\n"
      "look-up runs). --wait then waits up to 30 seconds for the look-up to end and\n"
      "prints it again. --discover refreshes the service URLs (VESK_DIRECTORY_URL,\n"
      "VESK_DIRECTORY_SERVICES) through the system proxy and prints 0 (all found) or 1;\n"
      "a proxy that asks for credentials opens the credential dialog.\n"
      "-h, --help prints this text; --version prints the version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  QCommandLineParser parser;
  const QCommandLineOption waitOption(QStringLiteral("wait"));
  const QCommandLineOption discoverOption(QStringLiteral("discover"));
  parser.addOptions({waitOption, discoverOption});
  vesk::examples::parseCommandLine(parser, "vesk-network", argc, argv, usage);
  const bool wait = parser.isSet(waitOption);
  const bool discover = parser.isSet(discoverOption);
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
    vesk::examples::ApplicationArguments arguments(argv[0]);
    std::unique_ptr<QCoreApplication> application;
    if (vesk::platform::guiDisplayAvailable())
      application = std::make_unique<QApplication>(arguments.argc(), arguments.argv());
    else
      application = std::make_unique<QCoreApplication>(arguments.argc(), arguments.argv());
    std::printf("service URLs: %d\n", EWURIDiscover());
  }
  return 0;
}

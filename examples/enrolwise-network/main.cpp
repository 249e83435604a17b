// enrolwise-network: asks the wizard library whether the internet answered its
// load-time look-up, and refreshes the cached service URLs.
//
//   enrolwise-network [--wait] [--discover]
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

namespace {

void usage() {
  std::puts(
      "usage: enrolwise-network [--wait] [--discover]\n"
      "  prints the library's reachability answer at once (-1 while its look-up runs)\n"
      "  --wait      then waits up to 30 seconds for the look-up to end and prints it again\n"
      "  --discover  refreshes the service URLs (VESK_DIRECTORY_URL, VESK_DIRECTORY_SERVICES)\n"
      "              through the system proxy and prints 0 (all found) or 1; a proxy that asks\n"
      "              for credentials opens the credential dialog");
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
    } else {
      usage();
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  // The credential dialog needs an application object; the host owns it.
  QApplication application(argc, argv);
  std::printf("internet at start: %d\n", EWDetectInternet());
  if (wait) {
    QElapsedTimer waited;
    waited.start();
    while (EWDetectInternet() == -1 && waited.elapsed() < 30000) QThread::msleep(20);
    std::printf("internet: %d\n", EWDetectInternet());
  }
  if (discover) std::printf("service URLs: %d\n", EWURIDiscover());
  return 0;
}

// vesk-uihost [PREFIX]: the UI host program. Serves dialog requests on the
// named pipe of PREFIX until it gets SIGINT or SIGTERM.
#include <kvohost/kvohost.h>
#include <kvopipe/server.h>

#include <platform/display.h>
#include "command_line.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

extern "C" void endServing(int) { KVOPipeServer::terminateFromSignal(); }

}  // namespace

int main(int argc, char** argv) {
  // Checked before anything is served: a mistyped option must not become the
  // name of a pipe.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: vesk-uihost [PREFIX]\n"
          "Serves dialog requests (facilities \"vesk\" and \"kvo\") on the named pipe of PREFIX;\n"
          "without PREFIX the first word of $PROCESS_ARGUMENTS, else \"vesk-uihost\".\n"
          "Prints \"ready <socket path>\" once it listens. Ends on SIGINT or SIGTERM (exit 0);\n"
          "exits 1 when the pipe cannot be served (e.g. another host serves it), 2 on bad usage.\n"
          "Qt's own options are not taken: set QT_QPA_PLATFORM and the like instead.\n"
          "  --version  print the version and exit\n");
      return 0;
    }
    if (vesk::examples::isVersion("vesk-uihost", argv[i])) return 0;
    if (argv[i][0] == '-') vesk::examples::unknownOption("vesk-uihost", argv[i]);
    if (i > 1) {
      std::fprintf(stderr, "vesk-uihost: one PREFIX at most, not also \"%s\" (see --help)\n", argv[i]);
      return 2;
    }
  }
  std::signal(SIGINT, endServing);
  std::signal(SIGTERM, endServing);
  if (!vesk::platform::guiDisplayAvailable()) {
    std::fputs("vesk-uihost: no display to show dialogs on\n", stderr);
    return 1;
  }
  KVOQtApplication app(argc, argv, true);
  if (!app.server()->isListening()) {
    std::fprintf(stderr, "vesk-uihost: %s\n", app.server()->errorString().toLocal8Bit().constData());
    return 1;
  }
  std::printf("ready %s\n", app.server()->socketPath().toLocal8Bit().constData());
  std::fflush(stdout);
  return app.exec();
}

// vesk-uihost [PREFIX]: the UI host program. Serves dialog requests on the
// named pipe of PREFIX until it gets SIGINT or SIGTERM.
#include <kvohost/kvohost.h>
#include <kvopipe/server.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

extern "C" void endServing(int) { KVOPipeServer::terminateFromSignal(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: vesk-uihost [PREFIX]\n"
        "Serves dialog requests (facilities \"vesk\" and \"kvo\") on the named pipe of PREFIX;\n"
        "without PREFIX the first word of $PROCESS_ARGUMENTS, else \"vesk-uihost\".\n"
        "Prints \"ready <socket path>\" once it listens. Ends on SIGINT or SIGTERM (exit 0);\n"
        "exits 1 when the pipe cannot be served (e.g. another host serves it).\n");
    return 0;
  }
  std::signal(SIGINT, endServing);
  std::signal(SIGTERM, endServing);
  KVOQtApplication app(argc, argv, true);
  if (!app.server()->isListening()) {
    std::fprintf(stderr, "vesk-uihost: %s\n", app.server()->errorString().toLocal8Bit().constData());
    return 1;
  }
  std::printf("ready %s\n", app.server()->socketPath().toLocal8Bit().constData());
  std::fflush(stdout);
  return app.exec();
}

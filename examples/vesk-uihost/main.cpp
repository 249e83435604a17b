// vesk-uihost [PREFIX]: the UI host program. Serves dialog requests on the
// named pipe of PREFIX until it gets SIGINT or SIGTERM.
#include <kvohost/kvohost.h>
#include <kvopipe/server.h>

#include <platform/display.h>
#include "qt_command_line.h"

#include <csignal>
#include <cstdio>

namespace {

extern "C" void endServing(int) { KVOPipeServer::terminateFromSignal(); }

void usage(FILE* out) {
  std::fputs(
      "usage: vesk-uihost [PREFIX]\n"
      "Serves dialog requests (facilities \"vesk\" and \"kvo\") on the named pipe of PREFIX;\n"
      "without PREFIX the first word of $PROCESS_ARGUMENTS, else \"vesk-uihost\".\n"
      "Prints \"ready <socket path>\" once it listens. Ends on SIGINT or SIGTERM (exit 0);\n"
      "exits 1 when the pipe cannot be served (e.g. another host serves it), 2 on bad usage.\n"
      "A PREFIX that begins with \"-\" follows \"--\". Qt's own options are not taken: set\n"
      "QT_QPA_PLATFORM and the like instead.\n"
      "  -h, --help  print this text and exit\n"
      "  --version   print the version and exit\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  // Read before anything is served: a mistyped option must not become the
  // name of a pipe.
  QCommandLineParser parser;
  vesk::examples::parseCommandLine(parser, "vesk-uihost", argc, argv, usage, 1);
  // The application object takes the prefix as its first argument.
  QByteArray prefix;
  if (!parser.positionalArguments().isEmpty()) prefix = parser.positionalArguments().first().toLocal8Bit();
  vesk::examples::ApplicationArguments arguments(argv[0], prefix.isEmpty() ? nullptr : prefix.data());
  std::signal(SIGINT, endServing);
  std::signal(SIGTERM, endServing);
  if (!vesk::platform::guiDisplayAvailable()) {
    std::fputs("vesk-uihost: no display to show dialogs on\n", stderr);
    return 1;
  }
  KVOQtApplication app(arguments.argc(), arguments.argv(), true);
  if (!app.server()->isListening()) {
    std::fprintf(stderr, "vesk-uihost: %s\n", app.server()->errorString().toLocal8Bit().constData());
    return 1;
  }
  std::printf("ready %s\n", app.server()->socketPath().toLocal8Bit().constData());
  std::fflush(stdout);
  return app.exec();
}

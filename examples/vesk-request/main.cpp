// vesk-request PREFIX FACILITY.METHOD [key=value ...]: sends one request to
// the dialog host of PREFIX and prints its reply. Needs no display.
#include <kvopipe/packet.h>
#include <kvopipe/session.h>

#include <QCoreApplication>
#include <QTextStream>

#include <climits>
#include <cstdio>

#include "qt_command_line.h"

namespace {

void usage(FILE* to) {
  std::fputs(
      "usage: vesk-request [--no-wait] PREFIX FACILITY.METHOD [key=value ...]\n"
      "Sends the request to the dialog host serving PREFIX and prints the reply as\n"
      "key=value lines. Exit status: 0 a reply came; 1 the reply reports an error\n"
      "(\"RSCD\" other than 0); 2 bad usage; 3 no reply (no host, the host ended).\n"
      "--no-wait sends the request and exits without waiting for the reply. Options\n"
      "come before PREFIX; a PREFIX that begins with \"-\" follows \"--\".\n"
      "-h, --help prints this text; --version prints the version.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  const char* const program = "vesk-request";
  QCommandLineParser parser;
  // What follows PREFIX is the request, also where it begins with "-".
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  const QCommandLineOption noWaitOption(QStringLiteral("no-wait"));
  parser.addOption(noWaitOption);
  vesk::examples::parseCommandLine(parser, program, argc, argv, usage, INT_MAX);
  const bool wait = !parser.isSet(noWaitOption);
  const QStringList words = parser.positionalArguments();
  if (words.size() < 2) vesk::examples::badUsage(program, "PREFIX and FACILITY.METHOD are needed");
  if (!words.at(1).contains(QLatin1Char('.')))
    vesk::examples::badUsage(program, "\"" + words.at(1).toStdString() + "\" is not FACILITY.METHOD");
  vesk::examples::ApplicationArguments arguments(argv[0]);
  QCoreApplication app(arguments.argc(), arguments.argv());
  const QString prefix = words.at(0);
  auto request = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(words.at(1)));
  for (int i = 2; i < words.size(); ++i) {
    const QString& pair = words.at(i);
    const int equals = pair.indexOf(QLatin1Char('='));
    if (equals <= 0) vesk::examples::badUsage(program, "\"" + pair.toStdString() + "\" is not key=value");
    request->setAttribute(pair.left(equals), pair.mid(equals + 1));
  }

  QString error;
  auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(prefix, 5000, &error));
  if (!session) {
    std::fprintf(stderr, "vesk-request: %s\n", error.toLocal8Bit().constData());
    return 3;
  }
  if (!wait) {
    if (session->post(request.get())) return 0;
    std::fprintf(stderr, "vesk-request: %s\n", session->errorString().toLocal8Bit().constData());
    return 3;
  }
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  if (!session->send(request.get(), response.get())) {
    std::fprintf(stderr, "vesk-request: no reply: %s\n", session->errorString().toLocal8Bit().constData());
    return 3;
  }
  QTextStream out(stdout);
  const QVariantMap attributes = response->attributeMap();
  for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
    out << it.key() << '=' << it.value().toString() << '\n';
  out.flush();
  if (response->attributeAsLong(QStringLiteral("RSCD"), 0) != 0) {
    std::fprintf(stderr, "vesk-request: the host reports an error: %s\n",
                 response->attributeAsString(QStringLiteral("message")).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}

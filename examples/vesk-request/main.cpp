// vesk-request PREFIX FACILITY.METHOD [key=value ...]: sends one request to
// the dialog host of PREFIX and prints its reply. Needs no display.
#include <kvopipe/packet.h>
#include <kvopipe/session.h>

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "command_line.h"

namespace {

int usage(FILE* to, int code) {
  std::fprintf(to,
               "usage: vesk-request [--no-wait] PREFIX FACILITY.METHOD [key=value ...]\n"
               "Sends the request to the dialog host serving PREFIX and prints the reply as\n"
               "key=value lines. Exit status: 0 a reply came; 1 the reply reports an error\n"
               "(\"RSCD\" other than 0); 2 bad usage; 3 no reply (no host, the host ended).\n"
               "--no-wait sends the request and exits without waiting for the reply.\n"
               "--version prints the version.\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int at = 1;
  bool wait = true;
  if (at < argc && (std::strcmp(argv[at], "--help") == 0 || std::strcmp(argv[at], "-h") == 0))
    return usage(stdout, 0);
  if (at < argc && vesk::examples::isVersion("vesk-request", argv[at])) return 0;
  if (at < argc && std::strcmp(argv[at], "--no-wait") == 0) {
    wait = false;
    ++at;
  }
  if (at < argc && argv[at][0] == '-') vesk::examples::unknownOption("vesk-request", argv[at]);
  if (argc - at < 2) return usage(stderr, 2);
  if (!std::strchr(argv[at + 1], '.')) {
    std::fprintf(stderr, "vesk-request: \"%s\" is not FACILITY.METHOD (see --help)\n", argv[at + 1]);
    return 2;
  }
  const QString prefix = QString::fromLocal8Bit(argv[at]);
  auto request = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QString::fromLocal8Bit(argv[at + 1])));
  for (int i = at + 2; i < argc; ++i) {
    const QString pair = QString::fromLocal8Bit(argv[i]);
    const int equals = pair.indexOf(QLatin1Char('='));
    if (equals <= 0) {
      std::fprintf(stderr, "vesk-request: \"%s\" is not key=value (see --help)\n", argv[i]);
      return 2;
    }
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

// kvohost_window_client PREFIX FACILITY.METHOD [key=value ...]: a client with
// a window of its own, a single button. It prints "ready WINDOW-ID" once the
// window shows; a click on the button sends the request, and the reply's
// "selected_button" is printed before the program ends.
#include <kvopipe/packet.h>
#include <kvopipe/session.h>

#include <QApplication>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvohost_window_client PREFIX FACILITY.METHOD [key=value ...]\n");
    return 64;
  }
  QPushButton window(QStringLiteral("Ask the dialog host"));
  window.setWindowTitle(QStringLiteral("kvohost test client"));
  window.resize(640, 480);
  QObject::connect(&window, &QPushButton::clicked, [&] {
    auto request = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QString::fromLocal8Bit(argv[2])));
    for (int i = 3; i < argc; ++i) {
      const QString pair = QString::fromLocal8Bit(argv[i]);
      const int equals = pair.indexOf(QLatin1Char('='));
      if (equals > 0) request->setAttribute(pair.left(equals), pair.mid(equals + 1));
    }
    auto session =
        KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(QString::fromLocal8Bit(argv[1])));
    auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    if (!session || !session->send(request.get(), response.get())) QCoreApplication::exit(2);
    std::printf("selected_button=%lld\n",
                static_cast<long long>(response->attributeAsLong(QStringLiteral("selected_button"), -1)));
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
  window.show();
  std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  return app.exec();
}

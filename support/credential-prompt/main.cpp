// vesk-credential-prompt: asks for a user name and password in a window and
// writes the answer to descriptor 3. Started by the platform layer's
// credential prompt; ends when its standard input ends (its host is gone).

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include "prompt_dialog.h"

namespace {

constexpr int kAnswerDescriptor = 3;

void writeAnswer(const QByteArray& bytes) {
  QFile answer;
  if (!answer.open(kAnswerDescriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) return;
  answer.write(bytes);
  answer.close();
}

}  // namespace

int main(int argc, char** argv) {
  // --help must work without a display.
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--help" || QByteArray(argv[i]) == "-h") {
      std::puts(
          "Usage: vesk-credential-prompt --caption TEXT --message TEXT --user-label TEXT\n"
          "         --password-label TEXT --ok TEXT --cancel TEXT\n"
          "Shows a window asking for a user name and a password. The answer goes to\n"
          "descriptor 3: \"OK\", NUL, user, NUL, password, NUL; or \"CANCEL\", NUL.\n"
          "The window closes when standard input reaches its end.");
      return 0;
    }
  }
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption caption("caption", "Window title", "text");
  const QCommandLineOption message("message", "Text above the boxes", "text");
  const QCommandLineOption userLabel("user-label", "Label of the user-name box", "text");
  const QCommandLineOption passwordLabel("password-label", "Label of the password box", "text");
  const QCommandLineOption ok("ok", "OK button", "text");
  const QCommandLineOption cancel("cancel", "Cancel button", "text");
  parser.addOptions({caption, message, userLabel, passwordLabel, ok, cancel});
  parser.process(application);

  PromptTexts texts{parser.value(caption),       parser.value(message), parser.value(userLabel),
                    parser.value(passwordLabel), parser.value(ok),      parser.value(cancel)};
  PromptDialog dialog(texts);

  // The host holds the other end of standard input; its end means the host is gone.
  QSocketNotifier hostWatch(0, QSocketNotifier::Read);
  QObject::connect(&hostWatch, &QSocketNotifier::activated, &dialog, [&] {
    char byte;
    if (std::fread(&byte, 1, 1, stdin) != 1) dialog.done(QDialog::Rejected);
  });

  dialog.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.move(area.center() - dialog.rect().center());
  }
  QTimer::singleShot(0, &dialog, [&] {
    dialog.raise();
    dialog.activateWindow();
  });
  const int result = dialog.exec();
  if (result == QDialog::Accepted) {
    writeAnswer(QByteArray("OK", 3) + dialog.userName().toUtf8() + QByteArray(1, '\0') +
                dialog.password().toUtf8() + QByteArray(1, '\0'));
  } else {
    writeAnswer(QByteArray("CANCEL", 7));
  }
  return 0;
}

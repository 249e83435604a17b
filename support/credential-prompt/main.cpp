// vesk-credential-prompt: asks for a user name and password in a window and
// writes the answer to descriptor 3. Started by the platform layer's
// credential prompt, which writes the window's texts on its standard input;
// ends when that input ends (its host is gone).

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <vector>

#include "prompt_dialog.h"

namespace {

constexpr int kAnswerDescriptor = 3;

void writeAnswer(const QByteArray& bytes) {
  QFile answer;
  if (!answer.open(kAnswerDescriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) return;
  answer.write(bytes);
  answer.close();
}

/// The six texts the host writes first on standard input, each ended by a
/// NUL; nothing when the input ends before them or they are too long.
std::optional<std::vector<QString>> readTexts() {
  constexpr int kLimit = 4096;  // bytes of one text, as the host cuts them
  // Unbuffered: nothing past the texts is read, so that what follows, the
  // host's end of the input, is left for the watch below to see.
  QFile input;
  if (!input.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
    return std::nullopt;
  QByteArray bytes;
  std::vector<QString> texts;
  while (texts.size() < 6) {
    char byte = 0;
    if (input.read(&byte, 1) != 1) return std::nullopt;
    if (byte == '\0') {
      texts.push_back(QString::fromUtf8(bytes));
      bytes.clear();
    } else if (bytes.size() == kLimit) {
      return std::nullopt;
    } else {
      bytes += byte;
    }
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  // --help must work without a display.
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--help" || QByteArray(argv[i]) == "-h") {
      std::puts(
          "Usage: vesk-credential-prompt\n"
          "Reads six texts from standard input, each ended by a NUL: the window title,\n"
          "the message, the labels of the user-name and password boxes, the OK and the\n"
          "Cancel button. Shows a window asking for a user name and a password. The\n"
          "answer goes to descriptor 3: \"OK\", NUL, user, NUL, password, NUL; or\n"
          "\"CANCEL\", NUL. The window closes when standard input reaches its end.");
      return 0;
    }
  }
  // The texts come before anything else, and never as arguments: the
  // toolkit would take a text that reads like one of its options for it.
  const std::optional<std::vector<QString>> read = readTexts();
  if (!read) {
    writeAnswer(QByteArray("CANCEL", 7));
    return 1;
  }
  int qtArgc = 1;  // the toolkit sees the program's name alone
  QApplication application(qtArgc, argv);
  const std::vector<QString>& t = *read;
  PromptTexts texts{t[0], t[1], t[2], t[3], t[4], t[5]};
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

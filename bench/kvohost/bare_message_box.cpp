// kvohost_bare_message_box: the baseline of the dialog benchmark, a resident
// Qt program that shows a QMessageBox titled by each line it reads from its
// input ("close" closes the box it shows).
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <memory>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::unique_ptr<QMessageBox> box;
  std::string line;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return QApplication::quit();
    line.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
      const QString title = QString::fromStdString(line.substr(0, end));
      if (title == QLatin1String("close")) {
        box.reset();
        continue;
      }
      box = std::make_unique<QMessageBox>(QMessageBox::Information, title, QStringLiteral("Benchmark"));
      box->show();
    }
  });
  return app.exec();
}

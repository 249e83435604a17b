// Plays the client process that asked for the sign-in: one plain window.
// Prints "window ID" (its X window id) once the window is shown; runs until stopped.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("client");
  window.resize(500, 400);
  window.show();
  QTimer::singleShot(0, &window, [&] {
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
  });
  return application.exec();
}

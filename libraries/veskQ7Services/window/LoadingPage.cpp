/*
 * A timer steps the label through numbered pixmaps and wraps after the last; start() draws a frame
 * at once, without waiting for the first tick, and stop() leaves the current one showing.
 */
#include "LoadingPage.h"

LoadingPage::LoadingPage(QWidget* parent) : QLabel(parent) {
  for (int i = 1; i <= 12; ++i)
    frames_.append(QPixmap(QString(":/Images/s%1.png").arg(i, 2, 10, QChar('0'))));
  setFixedSize(32, 32);
  connect(&timer_, &QTimer::timeout, this, &LoadingPage::updateImage);
}

void LoadingPage::start() {
  timer_.start(100);
  updateImage();
  show();
}

void LoadingPage::stop() { timer_.stop(); }

void LoadingPage::updateImage() {
  if (frames_.isEmpty()) return;
  if (index_ >= frames_.size()) index_ = 0;
  setPixmap(frames_.at(index_));
  ++index_;
}

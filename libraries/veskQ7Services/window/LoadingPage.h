#pragma once
// The loading animation: twelve frames shown in turn every 100 ms.

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QTimer>

class LoadingPage : public QLabel {
  Q_OBJECT

 public:
  explicit LoadingPage(QWidget* parent = nullptr);

  void start();
  void stop();
  bool isRunning() const { return timer_.isActive(); }
  int frameCount() const { return frames_.size(); }

 public slots:
  void updateImage();

 private:
  QTimer timer_;
  int index_ = 0;
  QList<QPixmap> frames_;
};

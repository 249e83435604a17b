// Draws the twelve frames of the sign-in window's loading animation:
// s01.png to s12.png, 32 x 32 pixels with alpha, into the folder given.
//
//   draw_loading_frames OUTPUT_FOLDER

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int kFrames = 12;
constexpr int kSize = 32;

// Twelve rounded spokes; the one at the frame's position is darkest and the
// ones behind it fade, so that the frames in turn seem to rotate clockwise.
QImage drawFrame(int frame) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(kSize / 2.0, kSize / 2.0);
  for (int spoke = 0; spoke < kFrames; ++spoke) {
    const int behind = (frame - spoke + kFrames) % kFrames;
    QColor colour(40, 96, 160);
    colour.setAlphaF(qMax(0.12, 1.0 - behind * 0.11));
    QPen pen(colour, 3.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const qreal angle = qDegreesToRadians(spoke * 360.0 / kFrames - 90.0);
    const QPointF direction(qCos(angle), qSin(angle));
    painter.drawLine(direction * 7.0, direction * 13.5);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || QByteArray(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: draw_loading_frames OUTPUT_FOLDER\n");
    return argc == 2 ? 0 : 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  for (int frame = 0; frame < kFrames; ++frame) {
    const QString name = QString("s%1.png").arg(frame + 1, 2, 10, QChar('0'));
    if (!drawFrame(frame).save(folder.filePath(name), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
      return 1;
    }
  }
  return 0;
}

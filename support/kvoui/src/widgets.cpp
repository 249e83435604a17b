#include <kvoui/widgets.h>

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

KVOCommandLinkButton::KVOCommandLinkButton(QWidget* parent) : QCommandLinkButton(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize KVOCommandLinkButton::sizeHint() const {
  QSize hint = QCommandLinkButton::sizeHint();
  hint.setWidth(qMin(hint.width(), 420));
  hint.setHeight(heightForWidth(hint.width()));
  return hint;
}

int KVOCommandLinkButton::heightForWidth(int width) const {
  // Long titles wrap too, not only the description.
  const int textWidth = qMax(60, width - iconSize().width() - 36);
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.1);
  const int titleHeight =
      QFontMetrics(bold).boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text()).height();
  return qMax(QCommandLinkButton::heightForWidth(width),
              titleHeight + QCommandLinkButton::heightForWidth(width) - QFontMetrics(bold).height());
}

KVOToggleButton::KVOToggleButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
  connect(this, &QPushButton::clicked, this, [this] { setOn(!on_); });
  refresh();
}

void KVOToggleButton::setOffText(const QString& text) {
  offText_ = text;
  refresh();
}
void KVOToggleButton::setOnText(const QString& text) {
  onText_ = text;
  refresh();
}
void KVOToggleButton::setOffImage(const QPixmap& image) {
  offImage_ = image;
  refresh();
}
void KVOToggleButton::setOnImage(const QPixmap& image) {
  onImage_ = image;
  refresh();
}

void KVOToggleButton::setOn(bool state) {
  const bool changed = state != on_;
  on_ = state;
  refresh();
  if (changed) {
    if (on_)
      emit on();
    else
      emit off();
  }
}

void KVOToggleButton::refresh() {
  setText(on_ ? onText_ : offText_);
  const QPixmap& image = on_ ? onImage_ : offImage_;
  setIcon(image.isNull() ? QIcon() : QIcon(image));
}

KVOHyperlinkLabel::KVOHyperlinkLabel(QWidget* parent) : QLabel(parent) {
  setOpenExternalLinks(false);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  connect(this, &QLabel::linkActivated, this, &KVOHyperlinkLabel::follow);
}

void KVOHyperlinkLabel::follow(const QString& link) {
  bool connected = false;
  emit checkInternetConnection(connected);
  if (connected)
    QDesktopServices::openUrl(QUrl(link));
  else
    emit internetNotConnected(link);
}

KVOLightStdButton::KVOLightStdButton(QWidget* parent) : QPushButton(parent) {
  setStyleSheet(
      QStringLiteral("KVOLightStdButton { background: #f6f7f9; border: 1px solid #aab2bd; border-radius: "
                     "3px; padding: 4px 14px; "
                     "color: #1d2733; } KVOLightStdButton:default { border: 1px solid #2f6fb5; } "
                     "KVOLightStdButton:focus { border: 2px solid #2f6fb5; } KVOLightStdButton:hover { "
                     "background: #e8eef6; }"));
}

KVOFlatButton::KVOFlatButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  connect(this, &QPushButton::clicked, this, &KVOFlatButton::mouseClicked);
}

void KVOFlatButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit enterKeyClicked();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

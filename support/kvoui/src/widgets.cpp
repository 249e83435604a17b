/*
 * Implements the widgets that forms name by class: a wrapping command link, a two-state button, a
 * checked hyperlink label, a scroll area and two styled buttons. The command link and the scroll
 * area report a height for each width, which lets layouts and the window's sizer make room for
 * wrapped text. The command link measures and paints from one layout calculation. The toggle and
 * flat buttons turn clicks into signals of their own, and the label asks its receivers about the
 * connection before it opens a link.
 */
#include <kvoui/widgets.h>

#include <kvobase/kvobase.h>

#include <QDesktopServices>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QUrl>

KVOCommandLinkButton::KVOCommandLinkButton(QWidget* parent) : QCommandLinkButton(parent) {
  // Preferred lets a layout shrink the button to minimumSizeHint(), and the height-for-width flag
  // makes it ask heightForWidth().
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

namespace {
// Margins of a command link, as the style draws its panel.
constexpr int kLinkLeft = 7;
constexpr int kLinkTop = 10;
constexpr int kLinkRight = 6;
constexpr int kLinkBottom = 10;
constexpr int kLinkIconGap = 6;
constexpr int kLinkLineGap = 2;
// Caps the preferred width, so that a long description wraps instead of widening the window.
constexpr int kLinkWidestHint = 420;
constexpr int kLinkNarrowestText = 120;
}  // namespace

// Measuring and painting both take the font from here; if they differed, the headline could
// outgrow its rectangle. A 10 point font gives a bold 11 point one.
QFont KVOCommandLinkButton::titleFont() const {
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.1);
  return bold;
}

// Places headline and description for a given width. With a 20 pixel wide icon and a width of 300,
// left is 7 + 20 + 6 = 33 and the texts get 300 - 33 - 6 = 261. A headline 18 high over a
// description 30 high makes 18 + 2 + 30 = 50, so the button is 70 high, unless the icon is taller
// than the texts.
KVOCommandLinkButton::Layout KVOCommandLinkButton::layoutFor(int width) const {
  const int iconWidth = icon().isNull() ? 0 : iconSize().width() + kLinkIconGap;
  const int iconHeight = icon().isNull() ? 0 : iconSize().height();
  const int left = kLinkLeft + iconWidth;
  // Below the minimum width the texts keep 120 pixels and run past the edge; minimumSizeHint()
  // asks for enough width to avoid that.
  const int textWidth = qMax(kLinkNarrowestText, width - left - kLinkRight);
  // The height is far more than a text needs, so the width alone decides where lines break.
  const QRect unbounded(0, 0, textWidth, 100000);
  const int titleHeight =
      QFontMetrics(titleFont()).boundingRect(unbounded, Qt::TextWordWrap, text()).height();
  const int descriptionHeight =
      description().isEmpty()
          ? 0
          : QFontMetrics(font()).boundingRect(unbounded, Qt::TextWordWrap, description()).height();
  const int textHeight = titleHeight + (descriptionHeight > 0 ? kLinkLineGap + descriptionHeight : 0);
  // A headline alone stands level with the middle of the icon.
  const int titleTop = kLinkTop + (descriptionHeight == 0 ? qMax(0, (iconHeight - titleHeight) / 2) : 0);
  Layout layout;
  layout.title = QRect(left, titleTop, textWidth, titleHeight);
  layout.description = QRect(left, titleTop + titleHeight + kLinkLineGap, textWidth, descriptionHeight);
  layout.height = kLinkTop + qMax(textHeight, iconHeight) + kLinkBottom;
  return layout;
}

QSize KVOCommandLinkButton::sizeHint() const {
  // A base hint of 600 becomes 420, and the height is then computed for 420, not for the base
  // class's own layout.
  const int width = qMin(QCommandLinkButton::sizeHint().width(), kLinkWidestHint);
  return {width, heightForWidth(width)};
}

QSize KVOCommandLinkButton::minimumSizeHint() const {
  // The height that one line of headline needs; the layout asks heightForWidth for more.
  const int iconWidth = icon().isNull() ? 0 : iconSize().width() + kLinkIconGap;
  const int iconHeight = icon().isNull() ? 0 : iconSize().height();
  return {kLinkLeft + iconWidth + kLinkNarrowestText + kLinkRight,
          kLinkTop + qMax(QFontMetrics(titleFont()).height(), iconHeight) + kLinkBottom};
}

int KVOCommandLinkButton::heightForWidth(int width) const { return layoutFor(width).height; }

// The style draws the panel only; icon and texts are drawn here at the places layoutFor() gives,
// so what is painted matches the height that was asked for.
void KVOCommandLinkButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.features |= QStyleOptionButton::CommandLinkButton;
  // Without clearing text and icon the style would draw them as well, under the ones drawn below.
  option.text.clear();
  option.icon = QIcon();  // drawn below, beside the texts
  if (option.state & QStyle::State_HasFocus) {
    // A command link is flat and the style lights it only under the mouse:
    // its focus gets the panel and focus frame of a push button, also before
    // the first key, since Return answers the focused link.
    QStyleOptionButton panel = option;
    panel.features &= ~(QStyleOptionButton::Flat | QStyleOptionButton::CommandLinkButton);
    painter.drawPrimitive(QStyle::PE_PanelButtonCommand, panel);
    QStyleOptionFocusRect frame;
    // Copies just the members of the common base class, such as state and palette; the rectangle
    // is replaced next.
    frame.QStyleOption::operator=(option);
    frame.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
  }
  painter.drawControl(QStyle::CE_PushButton, option);

  // While the button is pressed, icon and texts move together by the style's offset.
  const QPoint shift = isDown()
                           ? QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this))
                           : QPoint();
  if (!icon().isNull())
    painter.drawPixmap(QPoint(kLinkLeft, kLinkTop) + shift,
                       icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
  const Layout layout = layoutFor(width());
  int flags = Qt::TextWordWrap | Qt::TextShowMnemonic;
  // The ampersand still marks the shortcut letter and is not drawn; only its underline is left
  // out.
  if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
  painter.setFont(titleFont());
  painter.drawItemText(layout.title.translated(shift), flags, palette(), isEnabled(), text(),
                       QPalette::ButtonText);
  painter.setFont(font());
  // Drawn without the mnemonic flag, so an ampersand in the description appears as written.
  painter.drawItemText(layout.description.translated(shift), Qt::TextWordWrap, palette(), isEnabled(),
                       description(), QPalette::ButtonText);
}

KVOToggleButton::KVOToggleButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
  // A click takes the same path as a call of setOn(), so both emit on() or off().
  connect(this, &QPushButton::clicked, this, [this] { setOn(!on_); });
  refresh();
}

// Each setter stores its value even if the other state is showing, so a form may set texts, images
// and state in any order.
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

// State and appearance are updated before the signal, so a receiver sees the new state. Setting
// the current state again refreshes the button but emits nothing.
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
  // With this on, QLabel would open links itself and follow() would not get to check them.
  setOpenExternalLinks(false);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  connect(this, &QLabel::linkActivated, this, &KVOHyperlinkLabel::follow);
}

// Compares the scheme only, in lower case: HTTPS passes, while file or a relative link such as
// help.html, whose scheme is empty, does not.
bool KVOHyperlinkLabel::mayOpen(const QString& link) {
  const QString scheme = QUrl(link).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto");
}

// Focus that comes by Tab goes straight on to the first link, by Backtab to the last, so no extra
// key press is spent on the label itself. A mouse click is left alone.
void KVOHyperlinkLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
    focusNextPrevChild(event->reason() == Qt::TabFocusReason);
}

void KVOHyperlinkLabel::follow(const QString& link) {
  if (!mayOpen(link)) {
    KVOBase::logError(
        QStringLiteral("kvoui: a link with the scheme \"%1\" is not opened").arg(QUrl(link).scheme()));
    return;
  }
  // A receiver answers by setting connected, which must happen during the emit, so through a
  // direct connection. Without an answer it stays false and the link goes to
  // internetNotConnected(). Mail links take this path too.
  bool connected = false;
  emit checkInternetConnection(connected);
  if (connected)
    QDesktopServices::openUrl(QUrl(link));
  else
    emit internetNotConnected(link);
}

namespace {

/// The style's focus frame around its parent while the parent has the focus.
class FocusMark : public QWidget {
 public:
  explicit FocusMark(QWidget* parent) : QWidget(parent) {
    // The mark covers the whole scroll area, so the mouse must pass through it to the contents and
    // the scroll bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    // State and palette come from the scroll area, which has the focus; the mark itself never
    // takes it.
    option.initFrom(parentWidget());
    option.rect = rect();
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
  }
};

}  // namespace

KVOScrollArea::KVOScrollArea(QWidget* parent) : QScrollArea(parent), focusMark_(new FocusMark(this)) {
  // The contents must follow the viewport's width for their texts to wrap, as there is no
  // horizontal bar to reach what sticks out.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The keyboard scrolls it, when there is something to scroll: a text that
  // fits is no stop on the way between the buttons.
  setFocusPolicy(Qt::NoFocus);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int maximum) { setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::NoFocus); });
  // Room the window has to spare goes to what scrolls.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void KVOScrollArea::focusInEvent(QFocusEvent* event) {
  QScrollArea::focusInEvent(event);
  focusMark_->setGeometry(rect());
  // Children added or raised later may lie above the mark, so it is brought to the top at each
  // focus.
  focusMark_->raise();
  focusMark_->show();
}

void KVOScrollArea::focusOutEvent(QFocusEvent* event) {
  QScrollArea::focusOutEvent(event);
  focusMark_->hide();
}

void KVOScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  dropNeedlessScrollBar();
  focusMark_->setGeometry(rect());
}

// Hides a vertical bar that is there only because of the width it takes. Say the area offers 300
// by 200 and the text needs 210 beside the bar but 195 at the full 300: since 195 fits into 200,
// the bar goes.
void KVOScrollArea::dropNeedlessScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // Switching the policy below resizes the viewport, which can call resizeEvent() and this method
  // again; the policy test ends that nested call.
  if (!widget() || !bar->isVisible() || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) return;
  // Qt measures the contents beside the bar it shows: a text that wraps only
  // there keeps the bar after the window has grown to hold it all, and the
  // last lines stay out of sight. Measured at the whole width, they may fit.
  const QSize room = maximumViewportSize();
  const int need =
      widget()->hasHeightForWidth() ? widget()->heightForWidth(room.width()) : widget()->sizeHint().height();
  if (need > room.height()) return;
  // Without the bar Qt measures anew at the whole width, and keeps it hidden.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool KVOScrollArea::hasHeightForWidth() const { return widget() != nullptr; }

// The frame is taken off the width and added to the height: with a frame of 1, a width of 300 asks
// the contents for 298 and adds 2 to the result. No room is kept for a bar, since at this height
// none is needed.
int KVOScrollArea::heightForWidth(int width) const {
  const int frame = 2 * frameWidth();
  if (!widget()) return frame;
  const int contents =
      widget()->hasHeightForWidth() ? widget()->heightForWidth(width - frame) : widget()->sizeHint().height();
  return contents + frame;
}

QSize KVOScrollArea::sizeHint() const {
  const int width = (widget() ? widget()->sizeHint().width() : 0) + 2 * frameWidth();
  return {width, heightForWidth(width)};
}

// This is how far the area can shrink when a form is taller than the screen: four lines of text
// stay visible. The width includes the scroll bar, which is likely to show at that size.
QSize KVOScrollArea::minimumSizeHint() const {
  constexpr int kLinesInSight = 4;
  const int frame = 2 * frameWidth();
  const int width = (widget() ? widget()->minimumSizeHint().width() : 0) + frame +
                    style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return {width, kLinesInSight * fontMetrics().lineSpacing() + frame};
}

bool KVOScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // The contents' wish for a new size would otherwise stay inside the scroll area;
  // updateGeometry() makes the surrounding layout ask for the hints again.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

KVOLightStdButton::KVOLightStdButton(QWidget* parent) : QPushButton(parent) {
  // Rules for default, focus and hover have equal weight, so the later one wins: a focused default
  // button gets the 2 pixel focus border. The selectors depend on the class name.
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

// Return and Enter emit enterKeyClicked() instead of clicked(). Accepting the event keeps it from
// reaching the dialog, which would press its default button. Other keys keep the usual behaviour,
// so Space still leads to mouseClicked().
void KVOFlatButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit enterKeyClicked();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void KVOFlatButton::paintEvent(QPaintEvent* event) {
  // The button is painted first, so that the focus frame lies on top of it.
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionButton button;
  initStyleOption(&button);
  QStyleOptionFocusRect frame;
  frame.QStyleOption::operator=(button);
  frame.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

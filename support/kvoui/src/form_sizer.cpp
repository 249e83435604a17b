#include "form_sizer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kvoui {
namespace {

/// The minimum and maximum sizes a form file gave a widget (a rectangle from
/// the one to the other), kept before the rule widens them.
const char kDesignedLimits[] = "kvouiDesignedLimits";

/// Room the window manager's frame takes above and below a window not yet shown.
constexpr int kFrameAllowance = 40;

/// A label that shows a picture: it may be scaled into any room.
bool isPicture(const QWidget* widget) {
  const auto* label = qobject_cast<const QLabel*>(widget);
  return label && label->text().isEmpty();
}

/// The least room a layout gives `widget` when no minimum is set on it.
QSize contentMinimum(const QWidget* widget) {
  const QSizePolicy policy = widget->sizePolicy();
  const QSize hint = widget->sizeHint();
  const QSize least = widget->minimumSizeHint();
  return {
      policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? least.width() : qMax(hint.width(), least.width()),
      policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? least.height()
                                                        : qMax(hint.height(), least.height())};
}

}  // namespace

FormSizer::FormSizer(QWidget* window, QObject* parent)
    : QObject(parent),
      window_(window),
      designedWidth_(window->width()),
      designedMinimum_(window->minimumSize()),
      designedMaximum_(window->maximumSize()) {
  watch(window);
}

void FormSizer::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool FormSizer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::FontChange:
    case QEvent::StyleChange:
      if (fitted_) fitLater();
      break;
    case QEvent::ChildAdded:
      if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(added);
      break;
    case QEvent::Show:
      if (watched == window_ && !fitted_) fit();
      break;
    case QEvent::Resize:
      // The user made the window wider or narrower: its texts wrap anew, and
      // the least height they need follows.
      if (watched == window_ && fitted_ && !fitting_ && window_->width() != fittedWidth_) fit(false);
      break;
    default:
      break;
  }
  return false;
}

void FormSizer::fitLater() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pending_ = false;
        fit();
      },
      Qt::QueuedConnection);
}

void FormSizer::keepContentsWhole() {
  QList<QWidget*> widgets = window_->findChildren<QWidget*>();
  // Children first: a container's need follows from theirs.
  std::reverse(widgets.begin(), widgets.end());
  for (QWidget* widget : widgets) {
    if (isPicture(widget)) continue;
    QVariant designed = widget->property(kDesignedLimits);
    if (!designed.isValid()) {
      designed = QRect(QPoint(widget->minimumWidth(), widget->minimumHeight()),
                       QPoint(widget->maximumWidth(), widget->maximumHeight()));
      widget->setProperty(kDesignedLimits, designed);
    }
    const QRect limits = designed.toRect();
    const QSize floor(limits.left(), limits.top());
    const QSize ceiling(limits.right(), limits.bottom());
    const QSize need = contentMinimum(widget);
    // Only limits the form set are adjusted; a wrapped text's height is the
    // window's concern, which knows the width it gets.
    QSize minimum = widget->minimumSize();
    QSize maximum = widget->maximumSize();
    if (floor.width() > 0 && floor.width() < ceiling.width())
      minimum.setWidth(qMax(floor.width(), need.width()));
    if (floor.height() > 0 && floor.height() < ceiling.height() && !widget->hasHeightForWidth())
      minimum.setHeight(qMax(floor.height(), need.height()));
    if (ceiling.width() < QWIDGETSIZE_MAX && floor.width() < ceiling.width())
      maximum.setWidth(qMax(ceiling.width(), minimum.width()));
    if (maximum != widget->maximumSize()) widget->setMaximumSize(maximum);
    if (minimum != widget->minimumSize()) widget->setMinimumSize(minimum);
  }
}

int FormSizer::availableHeight() const {
  QScreen* screen = window_->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return QWIDGETSIZE_MAX;
  const int frame = window_->isVisible() ? window_->frameGeometry().height() - window_->height() : 0;
  return screen->availableGeometry().height() - qMax(frame, kFrameAllowance);
}

void FormSizer::fit(bool resize) {
  QWidget* w = window_.data();
  if (!w || fitting_) return;
  QScopedValueRollback<bool> guard(fitting_, true);
  // Measure with the style sheets' fonts; before the first fit the layouts'
  // cached sizes may still be those of the form's placeholder texts.
  w->ensurePolished();
  keepContentsWhole();
  if (!fitted_)
    for (QLayout* layout : w->findChildren<QLayout*>()) layout->invalidate();
  if (w->layout()) w->layout()->activate();

  const QSize least = w->minimumSizeHint();
  const int minWidth = qMax(designedMinimum_.width(), least.width());
  const int maxWidth = qMax(designedMaximum_.width(), minWidth);
  const int width = qBound(minWidth, fitted_ ? w->width() : designedWidth_, maxWidth);
  // A layout's own minimum height wraps every text at its narrowest; the
  // height the texts need at this width is the one to take.
  int height =
      w->hasHeightForWidth() ? w->heightForWidth(width) : qMax(w->sizeHint().height(), least.height());
  height =
      qBound(designedMinimum_.height(), height, qMax(designedMaximum_.height(), designedMinimum_.height()));
  int minHeight = height;
  const int screenHeight = availableHeight();
  if (height > screenHeight) {
    // Taller than the screen: what can scroll scrolls; the rest stays whole.
    minHeight = qMax(designedMinimum_.height(), least.height());
    height = qMax(screenHeight, minHeight);
  }
  w->setMaximumWidth(maxWidth);
  w->setMinimumSize(minWidth, minHeight);
  if (resize) w->resize(width, height);
  fitted_ = true;
  fittedWidth_ = resize ? width : w->width();
}

}  // namespace kvoui

#pragma once
// Internal: the one rule by which a form's window takes its size.

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace kvoui {

/// Keeps a form's window the size its contents need, now and whenever they
/// change (a child shown or hidden, a text set, a font or style changed):
/// - no widget is given less room than its contents need (a button its
///   text, a panel its children): limits that the form file sets are a
///   floor and a default, never a cap;
/// - the width is the form's designed width or what the contents need, if
///   more; it never shrinks under the user's hands;
/// - the height is what the contents need at that width, within the screen
///   (a form that can scroll scrolls beyond it), and is also the window's
///   minimum, so that nothing can be squeezed out of sight.
/// The form's own minimum and maximum sizes hold except where the contents
/// need more than the maximum.
class FormSizer : public QObject {
 public:
  /// Watches `window` and its children; takes their sizes as the form designed them.
  FormSizer(QWidget* window, QObject* parent);

  /// Sizes the window now; without `resize` only its minimum follows the contents.
  void fit(bool resize = true);
  /// The width the form file gave the window.
  void setDesignedWidth(int width) { designedWidth_ = width; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QWidget* widget);
  void fitLater();
  void keepContentsWhole();
  int availableHeight() const;

  QPointer<QWidget> window_;
  int designedWidth_ = 0;
  int fittedWidth_ = 0;
  QSize designedMinimum_;
  QSize designedMaximum_;
  bool fitted_ = false;
  bool fitting_ = false;
  bool pending_ = false;
};

}  // namespace kvoui

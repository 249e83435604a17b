#pragma once
// The widgets the forms are made of, beside Qt's own.

#include <kvoui/kvoui_export.h>

#include <QCommandLinkButton>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

/// A command link whose headline is the property `title`. Headline and
/// description both wrap, so that long texts are shown whole.
class KVOUI_EXPORT KVOCommandLinkButton : public QCommandLinkButton {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle)
 public:
  explicit KVOCommandLinkButton(QWidget* parent = nullptr);
  QString title() const { return text(); }
  void setTitle(const QString& title) { setText(title); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout {
    QRect title;
    QRect description;
    int height = 0;
  };
  /// Where headline and description go in a button `width` wide.
  Layout layoutFor(int width) const;
  QFont titleFont() const;
};

/// A button that switches between an on and an off state, each with its own
/// text and image; it emits `on` or `off` when its state changes.
class KVOUI_EXPORT KVOToggleButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString offText READ offText WRITE setOffText)
  Q_PROPERTY(QString onText READ onText WRITE setOnText)
  Q_PROPERTY(QPixmap offImage READ offImage WRITE setOffImage)
  Q_PROPERTY(QPixmap onImage READ onImage WRITE setOnImage)
  Q_PROPERTY(bool isOn READ isOn WRITE setOn)
 public:
  explicit KVOToggleButton(QWidget* parent = nullptr);
  QString offText() const { return offText_; }
  void setOffText(const QString& text);
  QString onText() const { return onText_; }
  void setOnText(const QString& text);
  QPixmap offImage() const { return offImage_; }
  void setOffImage(const QPixmap& image);
  QPixmap onImage() const { return onImage_; }
  void setOnImage(const QPixmap& image);
  bool isOn() const { return on_; }
  void setOn(bool on);

 signals:
  void on();
  void off();

 private:
  void refresh();
  QString offText_, onText_;
  QPixmap offImage_, onImage_;
  bool on_ = true;
};

/// A rich-text label whose links ask first whether the internet is
/// reachable: it emits `checkInternetConnection`, opens the link when a slot
/// set the flag, and emits `internetNotConnected` with the link otherwise.
/// Only links that `mayOpen` allows are followed; any other is ignored.
class KVOUI_EXPORT KVOHyperlinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit KVOHyperlinkLabel(QWidget* parent = nullptr);

  /// Whether a link of the label's text may be handed to the desktop: http,
  /// https and mailto only, in any letter case. A text that comes from a
  /// request must not start other programs (file managers, script handlers).
  static bool mayOpen(const QString& link);

 signals:
  void checkInternetConnection(bool& connected);
  void internetNotConnected(const QString& link);

 protected:
  /// Tab brings the focus straight to the first link (Shift+Tab to the
  /// last), and past a text without links: the label itself shows no focus.
  void focusInEvent(QFocusEvent* event) override;

 private:
  void follow(const QString& link);
};

/// A scroll area that asks for the height its contents need at a width, so
/// that its window grows to show them whole and scrolls only what the screen
/// cannot hold. Its contents follow its width (no horizontal scrolling).
/// It takes the keyboard's focus only while it has something to scroll, and
/// then marks it as the style marks a focused control.
class KVOUI_EXPORT KVOScrollArea : public QScrollArea {
  Q_OBJECT
 public:
  explicit KVOScrollArea(QWidget* parent = nullptr);
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  /// Room for a few lines: what is more scrolls.
  QSize minimumSizeHint() const override;

 protected:
  /// Passes a change of its contents' layout on to the layout it is in.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// Hides the scroll bar when the contents fit without it.
  void dropNeedlessScrollBar();

  /// Drawn over the contents, which cover the whole area.
  QWidget* focusMark_ = nullptr;
};

/// The light push button of the forms.
class KVOUI_EXPORT KVOLightStdButton : public QPushButton {
  Q_OBJECT
 public:
  explicit KVOLightStdButton(QWidget* parent = nullptr);
};

/// A flat icon button that reports clicks and the Enter key apart. It draws
/// the keyboard's focus, which the style leaves out on a flat button.
class KVOUI_EXPORT KVOFlatButton : public QPushButton {
  Q_OBJECT
 public:
  explicit KVOFlatButton(QWidget* parent = nullptr);

 signals:
  void mouseClicked();
  void enterKeyClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

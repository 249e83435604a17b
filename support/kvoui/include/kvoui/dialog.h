#pragma once
// Windows built from the embedded form files ":/forms/<name>.ui".

#include <kvoui/element.h>

#include <QDialog>

/// A dialog holding one form. Closing it by the user (window close, Esc when
/// enabled) first closes the dialogs opened over it, then emits
/// `respondClosed` with the element's close selection, unless the element is
/// closing already. A dialog destroyed unanswered (with its parent) also
/// emits it. It is deleted once closed.
class KVOUI_EXPORT KVOUIDialog : public QDialog {
  Q_OBJECT
 public:
  /// Builds the form `name` (letters, digits and "_" only; only embedded forms
  /// exist) in `locale`; null when there is no such form.
  static KVOUIDialog* create(const QString& name, const QString& locale, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = {});
  ~KVOUIDialog() override;

  KVOUIElement* element() const { return element_; }
  /// Whether Esc closes the dialog (default true).
  void enableCloseOnEscape(bool enable) { closeOnEscape_ = enable; }

 public slots:
  /// Closes the dialog as the user would.
  void rootClosed();
  void reject() override;

 signals:
  void respondClosed(KVOPipeFacilityInvocationContext* context, int selection);
  void dialog_show();
  void dialog_hide();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  KVOUIDialog(QWidget* parent, Qt::WindowFlags flags);
  void answerClosed();
  KVOUIElement* element_ = nullptr;  // child
  bool closeOnEscape_ = true;
};

/// A plain window holding one form.
class KVOUI_EXPORT KVOUIWidget : public QWidget {
  Q_OBJECT
 public:
  /// As KVOUIDialog::create, for a plain window.
  static KVOUIWidget* create(const QString& name, const QString& locale, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = {});
  KVOUIElement* element() const { return element_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  KVOUIWidget(QWidget* parent, Qt::WindowFlags flags);
  KVOUIElement* element_ = nullptr;  // child
};

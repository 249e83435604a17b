#pragma once
// The part of a form that the dialog host talks to: its context, delegate,
// placeholders, children and closing state.

#include <kvobase/kvobase.h>
#include <kvoui/kvoui_export.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

class KVODictionaryList;
class KVOPipeFacilityInvocationContext;
namespace kvoui {
class FormSizer;
}
class QTranslator;

/// Lives as a child of its form's window and goes with it. GUI thread.
class KVOUI_EXPORT KVOUIElement : public QObject {
  Q_OBJECT
 public:
  /// Made by the form library for each form it builds.
  explicit KVOUIElement(QWidget* window);
  ~KVOUIElement() override;

  /// The form's window.
  QWidget* widget() const { return window_.data(); }

  /// A button of the form named X now calls the delegate's slot
  /// "X_clicked(KVOPipeFacilityInvocationContext*)" with this element's context
  /// (null when it has none), when the delegate has such a slot.
  void setDelegate(QObject* delegate);
  QObject* delegate() const { return delegate_.data(); }
  /// Takes a reference to `context`; null drops it.
  void setContext(KVOPipeFacilityInvocationContext* context);
  KVOPipeFacilityInvocationContext* context() const;

  /// The client process the form acts for (0: none); see bringToFront.
  void setClientPID(long pid) { clientPid_ = pid; }
  long clientPID() const { return clientPid_; }
  /// The selection reported when the user closes the window (default 2).
  void setCloseSelection(int selection) { closeSelection_ = selection; }
  int closeSelection() const { return closeSelection_; }
  /// Once set, closing the window reports nothing.
  void setClosing(bool closing) { closing_ = closing; }
  bool isClosing() const { return closing_; }
  void setLocale(const QString& locale);
  QString locale() const { return locale_; }
  /// The translator of the form's locale, or null.
  const QTranslator* translator() const;

  /// Fills the placeholders of every text of the form (window title, label
  /// and button texts, tool tips, the texts of the form's own widgets) from
  /// `list`, in the form's language. The texts as they were before the first
  /// fill are kept, so a second fill (a new locale) starts from them again.
  void interpolate(KVODictionaryList* list);

  QWidget* child(const QString& name) const;
  bool hasChild(const QString& name) const { return child(name) != nullptr; }
  void showChild(const QString& name);
  void hideChild(const QString& name);
  /// Shows (hides) the child exactly when `key`'s value in `list` is "True".
  void showChildIf(const QString& name, const QString& key, KVODictionaryList* list);
  /// Enables (disables) the child exactly when `key`'s value in `list` is "True".
  void enableChildIf(const QString& name, const QString& key, KVODictionaryList* list);
  void setChildProperty(const QString& name, const char* property, const QVariant& value);

  /// Sizes the window to its contents now. The window also does so by itself
  /// when it is first shown and whenever its contents change: it takes the
  /// width the form was designed with, or more when its texts need it, and
  /// the height its wrapped texts need at that width, within the screen.
  void fitToContents();
  void setDesignedWidth(int width);

  /// Shows the window where it is.
  void show();
  /// Shows the window, raises it and asks for the input focus. A form that
  /// acts for a client process with windows of its own is kept above the
  /// client's top window, and takes the focus from it when the client has it.
  void bringToFront(bool force = true);

  /// The element of the form that `object` is part of, or null.
  static KVOUIElement* elementFromChild(const QObject* object);
  /// The element of the form whose window is `object`, or null.
  static KVOUIElement* elementFromQObject(const QObject* object);
  /// During a delegated button call: the element whose button was pressed.
  static KVOUIElement* invokingElement();

  /// The translation catalogue of form texts and values (default "kvohost.qm").
  static void setTranslationCatalog(const QString& qmFileName);
  static QString translationCatalog();

 public slots:
  /// Destroys the form (its window and this element).
  void destroy();

 signals:
  void closing();
  void localeChanged(const QString& locale);

 private:
  void buttonClicked();
  void followClient();
  struct Text {
    QString pattern;
    QString shown;
  };
  QPointer<QWidget> window_;
  QPointer<QObject> delegate_;
  KVOPipeFacilityInvocationContext* context_ = nullptr;  // one reference held
  long clientPid_ = 0;
  int closeSelection_ = 2;
  kvoui::FormSizer* sizer_ = nullptr;  // child
  bool closing_ = false;
  QString locale_;
  QHash<QPair<QObject*, QByteArray>, Text> texts_;
  friend class KVOUIDialog;
};

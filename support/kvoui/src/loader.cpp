/*
 * Turns an embedded form file into widgets, puts them into a window and picks the widget that gets
 * the first focus. loadForm() checks the name and the shape of the data before the form reader
 * sees it, and builds with a translator installed. It leaves the tab order on the form as a
 * property, which focusFirstTabStop() reads when the window is shown. embedForm() runs in between
 * and hands the form's limits to the window.
 */
#include "loader.h"

#include <kvobase/translator_cache.h>
#include <kvoui/element.h>
#include <kvoui/widgets.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <xmlshape/xml_shape.h>

#include <string_view>

namespace kvoui {
namespace {

class Loader : public QUiLoader {
 public:
  // The forms use Qt's widgets and ours only: no designer plugin is loaded
  // (the base constructor loads every one it finds on the library paths).
  Loader() : Loader(QCoreApplication::libraryPaths()) {}

 private:
  // The argument was read before the base initializer empties the process-wide library paths, so
  // they can be put back here as soon as the base constructor has searched them.
  explicit Loader(const QStringList& libraryPaths) : QUiLoader(withoutLibraryPaths()) {
    QCoreApplication::setLibraryPaths(libraryPaths);
    clearPluginPaths();
  }
  // Returns null only to serve as the base constructor's parent argument; that is what makes it
  // run before that constructor.
  static QObject* withoutLibraryPaths() {
    QCoreApplication::setLibraryPaths({});
    return nullptr;
  }

 public:
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* widget = nullptr;
    if (className == QLatin1String("KVOCommandLinkButton"))
      widget = new KVOCommandLinkButton(parent);
    else if (className == QLatin1String("KVOToggleButton"))
      widget = new KVOToggleButton(parent);
    else if (className == QLatin1String("KVOHyperlinkLabel"))
      widget = new KVOHyperlinkLabel(parent);
    else if (className == QLatin1String("KVOLightStdButton"))
      widget = new KVOLightStdButton(parent);
    else if (className == QLatin1String("KVOFlatButton"))
      widget = new KVOFlatButton(parent);
    else if (className == QLatin1String("KVOScrollArea"))
      widget = new KVOScrollArea(parent);
    else
      return QUiLoader::createWidget(className, parent, name);
    // The name must be set here, since slots, tab stops and KVOUIElement::child() all find widgets
    // by it.
    widget->setObjectName(name);
    return widget;
  }
};

/// Installs a translator for the duration of a form's loading, which
/// translates the form's texts.
class ScopedTranslator {
 public:
  explicit ScopedTranslator(QTranslator* translator) : translator_(translator) {
    if (translator_) QCoreApplication::installTranslator(translator_);
  }
  ~ScopedTranslator() {
    if (translator_) QCoreApplication::removeTranslator(translator_);
  }

 private:
  // Not owned: it is removed from the application but not deleted. Null means that no translator
  // is installed and the form keeps its source texts.
  QTranslator* translator_;
};

/// The names the form file's <tabstops> list, in order.
QStringList tabStops(const QByteArray& formFile) {
  // atEnd() is also true after a parse error, so broken input ends the loop with the names read so
  // far.
  QStringList names;
  QXmlStreamReader reader(formFile);
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == QLatin1String("tabstop"))
      names << reader.readElementText();
  }
  return names;
}

const char kTabStops[] = "kvouiTabStops";

/// A form file: a window of a few dozen widgets, each with a few properties.
constexpr qint64 kMaxFormBytes = 512 * 1024;
constexpr vesk::xml::ShapeLimits kFormShape{static_cast<std::size_t>(kMaxFormBytes), 64, 8192, 32};

}  // namespace

bool isFormName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  return pattern.match(name).hasMatch();
}

// A bad name or a form that does not exist gives null without a log entry; a refused or
// unbuildable form is logged first. The result belongs to parent.
QWidget* loadForm(const QString& name, const QString& locale, QWidget* parent) {
  if (!isFormName(name)) return nullptr;
  QFile file(QStringLiteral(":/forms/%1.ui").arg(name));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // One byte past the limit keeps an oversized file from passing as a truncated one: a
  // 600,000-byte file yields 524,289 bytes, one more than the first value of kFormShape.
  const QByteArray data = file.read(kMaxFormBytes + 1);
  // The form reader descends once per level of nesting; only a form of the
  // shape a form has reaches it.
  const vesk::xml::ShapeVerdict shape = vesk::xml::checkShape(
      std::string_view(data.constData(), static_cast<std::size_t>(data.size())), kFormShape);
  if (shape != vesk::xml::ShapeVerdict::Fits) {
    KVOBase::logError(QStringLiteral("kvoui: form %1 refused: %2").arg(name, vesk::xml::describe(shape)));
    return nullptr;
  }
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  ScopedTranslator translation(
      KVOTranslatorCache::translatorForLocale(KVOUIElement::translationCatalog(), locale));
  Loader loader;
  QWidget* form = loader.load(&buffer, parent);
  if (!form) {
    KVOBase::logError(QStringLiteral("kvoui: form %1: %2").arg(name, loader.errorString()));
    return nullptr;
  }
  form->setProperty(kTabStops, tabStops(data));
  return form;
}

void focusFirstTabStop(QWidget* window) {
  if (window->focusWidget()) return;  // a handler chose the focus
  // isVisibleTo() asks whether the widget shows once the window does. The null test comes first,
  // so a tab stop that is not a push button ends the condition below before isDefault() is called.
  const auto canTakeFocus = [window](QWidget* widget) {
    return widget && widget->isVisibleTo(window) && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
  };
  for (QWidget* form : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QStringList stops = form->property(kTabStops).toStringList();
    // With the stops edit, cancel and ok, where ok is the default, this pass picks ok. If ok is
    // disabled, the next pass takes edit.
    for (const QString& name : stops) {
      auto* button = form->findChild<QPushButton*>(name);
      if (canTakeFocus(button) && button->isDefault()) {
        button->setFocus(Qt::TabFocusReason);
        return;
      }
    }
    for (const QString& name : stops) {
      QWidget* widget = form->findChild<QWidget*>(name);
      if (canTakeFocus(widget)) {
        // The Tab reason matters to KVOHyperlinkLabel, which moves on to a link only when focus
        // arrives by Tab or Backtab.
        widget->setFocus(Qt::TabFocusReason);
        return;
      }
    }
  }
}

void embedForm(QWidget* window, QWidget* form) {
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(form);
  window->setWindowTitle(form->windowTitle());
  window->setMinimumSize(form->minimumSize());
  window->setMaximumSize(form->maximumSize());
  if (!form->windowIcon().isNull()) window->setWindowIcon(form->windowIcon());
  // A form of 400 by 300 whose contents need at least 450 by 280 opens at 450 by 300.
  window->resize(form->size().expandedTo(form->minimumSizeHint()));
}

}  // namespace kvoui

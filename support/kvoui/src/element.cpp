#include <kvoui/element.h>

#include "form_sizer.h"

#include <kvobase/dictionary.h>
#include <kvobase/kvobase.h>
#include <kvobase/translator_cache.h>
#include <kvopipe/facility.h>
#include <platform/foreground_window.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QTextDocument>
#include <QTimer>

#include <xmlshape/xml_shape.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

/// Properties whose texts may hold placeholders.
const char* const kTextProperties[] = {"windowTitle", "text",   "toolTip", "title",          "description",
                                       "offText",     "onText", "html",    "placeholderText"};

QString gCatalog = QStringLiteral("kvohost.qm");

/// Qt's rich-text reader and layout cost more than linear time in the nesting
/// of what they read (40,000 nested blocks: about half a minute), on the
/// thread that serves every client. Markup that a form's text becomes is read
/// as markup only while it has the shape of a statement; otherwise it is
/// shown as plain text. A leading document type is no part of the measure.
bool fitsAsMarkup(const QString& text) {
  static constexpr vesk::xml::ShapeLimits kMarkup{1024 * 1024, 256, 16384, 64, false};
  QByteArray bytes = text.toUtf8();
  const QByteArray trimmed = bytes.trimmed();
  if (trimmed.left(9).toUpper() == "<!DOCTYPE") bytes = trimmed.mid(trimmed.indexOf('>') + 1);
  return vesk::xml::checkShape(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               kMarkup) == vesk::xml::ShapeVerdict::Fits;
}

/// Sets `value` as `property` of `object`, as plain text where it would be
/// read as markup that does not fit (see fitsAsMarkup()).
void setText(QObject* object, const char* property, const QString& value) {
  const bool html = qstrcmp(property, "html") == 0;
  auto* label = qobject_cast<QLabel*>(object);
  const bool labelMarkup = label && qstrcmp(property, "text") == 0 &&
                           (label->textFormat() == Qt::RichText ||
                            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(value)));
  if ((html || labelMarkup) && !fitsAsMarkup(value)) {
    KVOBase::logError(
        QStringLiteral("kvoui: the markup of %1 is nested too deeply or too large; shown as plain text")
            .arg(object->objectName()));
    if (label) {
      label->setTextFormat(Qt::PlainText);
    } else {
      object->setProperty("plainText", value);
      return;
    }
  }
  object->setProperty(property, value);
}
KVOUIElement* gInvoking = nullptr;

}  // namespace

KVOUIElement::KVOUIElement(QWidget* window)
    : QObject(window), window_(window), sizer_(new kvoui::FormSizer(window, this)) {
  setObjectName(QStringLiteral("kvoui_element"));
}

KVOUIElement::~KVOUIElement() {
  if (context_) context_->release();
}

void KVOUIElement::setTranslationCatalog(const QString& qmFileName) { gCatalog = qmFileName; }
QString KVOUIElement::translationCatalog() { return gCatalog; }

void KVOUIElement::setDelegate(QObject* delegate) {
  delegate_ = delegate;
  if (!window_) return;
  for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
    disconnect(button, &QAbstractButton::clicked, this, nullptr);
    if (!button->objectName().isEmpty())
      connect(button, &QAbstractButton::clicked, this, &KVOUIElement::buttonClicked);
  }
}

void KVOUIElement::buttonClicked() {
  auto* button = qobject_cast<QAbstractButton*>(sender());
  QObject* delegate = delegate_.data();
  if (!button || !delegate) return;
  const QByteArray signature =
      button->objectName().toLatin1() + "_clicked(KVOPipeFacilityInvocationContext*)";
  const int index = delegate->metaObject()->indexOfMethod(signature.constData());
  if (index < 0 || delegate->metaObject()->method(index).methodType() != QMetaMethod::Slot) return;
  // Keep this element and its context alive while the slot closes the form.
  QPointer<KVOUIElement> self(this);
  KVOPipeFacilityInvocationContext* context = context_;
  if (context) context->retain();
  KVOUIElement* outer = gInvoking;
  gInvoking = this;
  void* arguments[] = {nullptr, &context};
  QMetaObject::metacall(delegate, QMetaObject::InvokeMetaMethod, index, arguments);
  gInvoking = outer;
  if (context) context->release();
}

KVOUIElement* KVOUIElement::invokingElement() { return gInvoking; }

void KVOUIElement::setContext(KVOPipeFacilityInvocationContext* context) {
  if (context) context->retain();
  if (context_) context_->release();
  context_ = context;
}

KVOPipeFacilityInvocationContext* KVOUIElement::context() const { return context_; }

void KVOUIElement::setLocale(const QString& locale) {
  if (locale == locale_) return;
  locale_ = locale;
  emit localeChanged(locale);
}

const QTranslator* KVOUIElement::translator() const {
  return KVOTranslatorCache::translatorForLocale(gCatalog, locale_);
}

void KVOUIElement::interpolate(KVODictionaryList* list) {
  if (!window_ || !list) return;
  const QTranslator* translation = translator();
  // Setting a text may replace a widget's internal children: hold guarded pointers.
  QList<QPointer<QWidget>> widgets{window_.data()};
  for (QWidget* child : window_->findChildren<QWidget*>()) widgets.append(child);
  for (const QPointer<QWidget>& object : widgets) {
    if (!object) continue;
    for (const char* property : kTextProperties) {
      const int index = object->metaObject()->indexOfProperty(property);
      if (index < 0 || !object->metaObject()->property(index).isWritable()) continue;
      const QVariant current = object->property(property);
      if (current.userType() != QMetaType::QString) continue;
      const QString shown = current.toString();
      Text& text = texts_[qMakePair(static_cast<QObject*>(object.data()), QByteArray(property))];
      if (text.shown != shown || text.pattern.isEmpty()) text.pattern = shown;
      if (!text.pattern.contains(QLatin1String("%{"))) {
        text.shown = shown;
        continue;
      }
      text.shown = list->interpolateString(text.pattern, translation);
      setText(object, property, text.shown);
    }
  }
}

QWidget* KVOUIElement::child(const QString& name) const {
  return window_ && !name.isEmpty() ? window_->findChild<QWidget*>(name) : nullptr;
}

void KVOUIElement::showChild(const QString& name) {
  if (QWidget* w = child(name)) w->show();
}

void KVOUIElement::hideChild(const QString& name) {
  if (QWidget* w = child(name)) w->hide();
}

void KVOUIElement::showChildIf(const QString& name, const QString& key, KVODictionaryList* list) {
  if (QWidget* w = child(name)) w->setVisible(list && list->search(key).asString() == QLatin1String("True"));
}

void KVOUIElement::enableChildIf(const QString& name, const QString& key, KVODictionaryList* list) {
  if (QWidget* w = child(name)) w->setEnabled(list && list->search(key).asString() == QLatin1String("True"));
}

void KVOUIElement::setChildProperty(const QString& name, const char* property, const QVariant& value) {
  if (QWidget* w = child(name)) w->setProperty(property, value);
}

void KVOUIElement::fitToContents() { sizer_->fit(); }

void KVOUIElement::setDesignedWidth(int width) { sizer_->setDesignedWidth(width); }

void KVOUIElement::show() {
  if (window_) window_->show();
}

void KVOUIElement::bringToFront(bool force) {
  if (!window_) return;
  window_->show();
  if (force) window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window_->raise();
  window_->activateWindow();
  followClient();
}

void KVOUIElement::followClient() {
  // A form with a parent of its own stays above that parent already; one of
  // this process's own clients needs no help either.
  if (clientPid_ <= 0 || clientPid_ == QCoreApplication::applicationPid() || window_->parentWidget()) return;
  vesk::platform::WindowSystem windows;
  if (!windows.available()) return;
  const auto own = static_cast<vesk::platform::WindowId>(window_->winId());
  std::vector<vesk::platform::WindowId> clientWindows = windows.processWindows(clientPid_);
  clientWindows.erase(std::remove(clientWindows.begin(), clientWindows.end(), own), clientWindows.end());
  if (clientWindows.empty()) return;
  // The window manager keeps the form above the client's top window, also
  // when the user goes back to the client while the form is open.
  windows.setTransientFor(own, clientWindows.back());
  const vesk::platform::WindowId active = windows.activeWindow();
  if (active != 0 && active != own && windows.windowProcess(active) == clientPid_)
    windows.activate(own, vesk::platform::ActivationSource::UserTool);
}

void KVOUIElement::destroy() {
  closing_ = true;
  if (window_) window_->deleteLater();
}

KVOUIElement* KVOUIElement::elementFromQObject(const QObject* object) {
  return object
             ? object->findChild<KVOUIElement*>(QStringLiteral("kvoui_element"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

KVOUIElement* KVOUIElement::elementFromChild(const QObject* object) {
  for (const QObject* at = object; at; at = at->parent())
    if (KVOUIElement* element = elementFromQObject(at)) return element;
  return nullptr;
}

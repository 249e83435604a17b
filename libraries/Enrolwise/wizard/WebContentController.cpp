#include "wizard/WebContentController.h"

#include <QVariant>
#include <QWebElementCollection>

namespace vesk::enrolwise {

namespace {

// The element key: an empty name is the index, a name of digits a position.
struct ElementKey {
  bool byPosition = false;
  bool numericName = false;  // a name of digits: one element, whatever the index
  int position = 0;
  QString name;
};

ElementKey keyFor(const QString& name, int index) {
  ElementKey key;
  if (name.isEmpty()) {
    key.byPosition = true;
    key.position = index;
    return key;
  }
  bool number = false;
  const int position = name.toInt(&number, 10);
  if (number && !name.contains(QLatin1Char('+')) && !name.contains(QLatin1Char('-')) &&
      !name.contains(QLatin1Char(' '))) {
    key.byPosition = true;
    key.numericName = true;
    key.position = position;
    return key;
  }
  key.name = name;
  return key;
}

bool namedAs(const QWebElement& element, const QString& name) {
  return element.attribute(QStringLiteral("name")) == name || element.attribute(QStringLiteral("id")) == name;
}

QWebElement pick(const QList<QWebElement>& elements, const ElementKey& key, int index) {
  if (key.byPosition) {
    // A name of digits names one element: a loop over its group ends after it.
    if (key.numericName && index != 0) return {};
    return key.position >= 0 && key.position < elements.size() ? elements.at(key.position) : QWebElement();
  }
  int seen = 0;
  for (const QWebElement& element : elements) {
    if (!namedAs(element, key.name)) continue;
    if (seen++ == index) return element;
  }
  return {};
}

QString tag(const QWebElement& element) { return element.tagName().toLower(); }

// Fixed scripts: the element is `this`; data arrives through an attribute.
QVariant run(QWebElement element, const char* script) {
  return element.evaluateJavaScript(QString::fromLatin1(script));
}

void setLiveValue(QWebElement element, const QString& value) {
  static const QString carrier = QStringLiteral("data-vesk-value");
  element.setAttribute(carrier, value);
  run(element,
      "this.value = this.getAttribute('data-vesk-value'); "
      "this.removeAttribute('data-vesk-value');");
}

bool isTicked(QWebElement element) { return run(element, "this.checked === true").toBool(); }

}  // namespace

QStringList valueListItems(const QString& values) {
  // An empty list names no value, not the empty one.
  return values.isEmpty() ? QStringList() : values.split(QLatin1Char(','));
}

CWinContentController::CWinContentController(QWebFrame* frame) : mFrame(frame) {}

QWebElement CWinContentController::findForm(const QString& form) const {
  if (!mFrame) return {};
  const QList<QWebElement> all = mFrame->findAllElements(QStringLiteral("*")).toList();
  const QWebElement element = pick(all, keyFor(form, 0), 0);
  return tag(element) == QLatin1String("form") ? element : QWebElement();
}

QWebElement CWinContentController::findElement(const QString& form, const QString& name, int index) const {
  if (!mFrame) return {};
  const ElementKey key = keyFor(name, index);
  if (form.isEmpty()) return pick(mFrame->findAllElements(QStringLiteral("*")).toList(), key, index);
  const QWebElement formElement = findForm(form);
  if (formElement.isNull()) return {};
  const QList<QWebElement> controls =
      formElement.findAll(QStringLiteral("input, select, textarea, button, fieldset, object")).toList();
  return pick(controls, key, index);
}

QWebElement CWinContentController::findById(const QString& id) const {
  if (!mFrame || id.isEmpty()) return {};
  ElementKey key;
  key.name = id;
  return pick(mFrame->findAllElements(QStringLiteral("*")).toList(), key, 0);
}

QString CWinContentController::getElementValue(const QString& form, const QString& name, int index) {
  QWebElement element = findElement(form, name, index);
  if (element.isNull()) return {};
  const QVariant value = run(element, "this.value");
  if (value.isValid() && !value.isNull()) return value.toString();
  return element.attribute(QStringLiteral("value"));
}

void CWinContentController::setElementValue(const QString& form, const QString& name, const QString& value,
                                            int index) {
  QWebElement element = findElement(form, name, index);
  if (element.isNull()) return;
  if (tag(element) == QLatin1String("textarea") || tag(element) == QLatin1String("input") ||
      tag(element) == QLatin1String("select"))
    setLiveValue(element, value);
  else
    element.setAttribute(QStringLiteral("value"), value);
}

QString CWinContentController::getSelectValues(const QString& form, const QString& name, QString& texts,
                                               int& selectedIndex) {
  texts.clear();
  QWebElement list = findElement(form, name, 0);
  if (tag(list) != QLatin1String("select")) return {};
  const QList<QWebElement> options = list.findAll(QStringLiteral("option")).toList();
  if (run(list, "this.multiple === true").toBool()) {
    QStringList values, labels;
    for (QWebElement option : options) {
      if (!run(option, "this.selected === true").toBool()) continue;
      values << run(option, "this.value").toString();
      labels << run(option, "this.text").toString();
    }
    texts = labels.join(QLatin1Char(','));
    return values.join(QLatin1Char(','));
  }
  selectedIndex = run(list, "this.selectedIndex").toInt();
  if (selectedIndex < 0 || selectedIndex >= options.size()) return {};
  QWebElement option = options.at(selectedIndex);
  texts = run(option, "this.text").toString();
  return run(option, "this.value").toString();
}

void CWinContentController::setSelectValues(const QString& form, const QString& name, const QString& values) {
  QWebElement list = findElement(form, name, 0);
  if (tag(list) != QLatin1String("select")) return;
  const QStringList items = valueListItems(values);
  const bool multiple = run(list, "this.multiple === true").toBool();
  for (QWebElement option : list.findAll(QStringLiteral("option")).toList()) {
    if (items.contains(run(option, "this.value").toString())) {
      run(option, "this.selected = true");
      if (!multiple) return;
    } else {
      run(option, "this.selected = false");
    }
  }
}

QString CWinContentController::getCheckedValues(const QString& form, const QString& name) {
  const QWebElement first = findElement(form, name, 0);
  if (first.isNull()) return {};
  const bool radio = first.attribute(QStringLiteral("type")).toLower() == QLatin1String("radio");
  QStringList values;
  for (int index = 0;; ++index) {
    QWebElement element = findElement(form, name, index);
    if (element.isNull()) break;
    if (!isTicked(element)) continue;
    values << run(element, "this.value").toString();
    if (radio) break;
  }
  return values.join(QLatin1Char(','));
}

void CWinContentController::setCheckedValues(const QString& form, const QString& name,
                                             const QString& values) {
  const QWebElement first = findElement(form, name, 0);
  if (first.isNull()) return;
  const bool radio = first.attribute(QStringLiteral("type")).toLower() == QLatin1String("radio");
  const QStringList items = valueListItems(values);
  for (int index = 0;; ++index) {
    QWebElement element = findElement(form, name, index);
    if (element.isNull()) break;
    if (items.contains(run(element, "this.value").toString())) {
      run(element, "this.checked = true");
      if (radio) break;
    } else {
      run(element, "this.checked = false");
    }
  }
}

QString CWinContentController::getInnerHtml(const QString& name, int index) {
  return findElement(QString(), name, index).toInnerXml();
}

void CWinContentController::setInnerHtml(const QString& name, const QString& html, int index) {
  QWebElement element = findElement(QString(), name, index);
  if (!element.isNull()) element.setInnerXml(html);
}

void CWinContentController::setLink(const QString&, const QString& id, const QString& url) {
  QWebElement element = findById(id);
  if (tag(element) != QLatin1String("a")) return;
  element.setAttribute(QStringLiteral("href"), url);
  element.setAttribute(QStringLiteral("target"), QStringLiteral("_self"));
}

void CWinContentController::setInnerText(const QString&, const QString& id, const QString& text) {
  QWebElement element = findById(id);
  if (!element.isNull()) element.setPlainText(text);
}

void CWinContentController::setStyleText(const QString&, const QString& id, const QString& style) {
  QWebElement element = findById(id);
  if (!element.isNull()) element.setAttribute(QStringLiteral("style"), style);
}

void CWinContentController::pageTitle(QString& title) { title = mFrame ? mFrame->title() : QString(); }

bool CWinContentController::hasElement(const QString& name) {
  return !findElement(QString(), name, 0).isNull();
}

bool CWinContentController::submitForm(const QString& form) {
  QWebElement element = findForm(form);
  if (element.isNull()) return false;
  // The form's own submit, even when one of its controls is named "submit".
  return run(element, "HTMLFormElement.prototype.submit.call(this); true").toBool();
}

IContentController* CWinContentController::frameController(const QString& name) {
  if (!mFrame) return nullptr;
  for (QWebFrame* child : mFrame->childFrames()) {
    if (child->ownerElement().attribute(QStringLiteral("id")) == name)
      return new CWinContentController(child);
  }
  return nullptr;
}

QString CWinContentController::pageHtml() {
  return mFrame ? mFrame->documentElement().toOuterXml() : QString();
}

}  // namespace vesk::enrolwise

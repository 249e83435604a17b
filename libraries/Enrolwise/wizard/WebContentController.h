#pragma once
// The content controller on a frame of the embedded web engine. Live values
// (what the user typed, ticked or chose) are read and written through fixed
// scripts on the element; names and values reach the page only as data.

#include <Enrolwise/ContentController.h>

#include <QPointer>
#include <QStringList>
#include <QWebElement>
#include <QWebFrame>

namespace vesk::enrolwise {

class CWinContentController : public IContentController {
 public:
  /// `frame` may be null: every operation then gives an empty result.
  explicit CWinContentController(QWebFrame* frame);

  QString getElementValue(const QString& form, const QString& name, int index) override;
  void setElementValue(const QString& form, const QString& name, const QString& value, int index) override;
  QString getSelectValues(const QString& form, const QString& name, QString& texts,
                          int& selectedIndex) override;
  void setSelectValues(const QString& form, const QString& name, const QString& values) override;
  QString getCheckedValues(const QString& form, const QString& name) override;
  void setCheckedValues(const QString& form, const QString& name, const QString& values) override;
  QString getInnerHtml(const QString& name, int index) override;
  void setInnerHtml(const QString& name, const QString& html, int index) override;
  void setLink(const QString& form, const QString& id, const QString& url) override;
  void setInnerText(const QString& form, const QString& id, const QString& text) override;
  void setStyleText(const QString& form, const QString& id, const QString& style) override;
  void pageTitle(QString& title) override;
  bool hasElement(const QString& name) override;
  bool submitForm(const QString& form) override;
  IContentController* frameController(const QString& name) override;
  QString pageHtml() override;

  /// The element by form, name and index; null when there is none.
  QWebElement findElement(const QString& form, const QString& name, int index) const;

 private:
  QWebElement findForm(const QString& form) const;
  QWebElement findById(const QString& id) const;

  QPointer<QWebFrame> mFrame;
};

/// The items of a value list: the texts between the commas.
QStringList valueListItems(const QString& values);

}  // namespace vesk::enrolwise

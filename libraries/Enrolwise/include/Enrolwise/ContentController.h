#pragma once
// How a page handler reads and fills the loaded wizard page.
//
// A controller is made for one loaded document and is valid until the next
// page load; the handler that receives it owns it. Nothing here reports an
// error: a missing form or element leaves the page unchanged and gives an
// empty text, an empty list, false or null. Names, values and texts are data:
// none of them is ever run as script. Value lists are the values joined by ","
// without blanks. UI thread only.

#include <QString>

namespace vesk::enrolwise {

class IContentController {
 public:
  virtual ~IContentController() = default;

  /// An element is found by form name (empty: the whole document), element
  /// name and index: an empty name takes the index as position in the
  /// document's elements, a name of decimal digits is such a position
  /// (and only index 0 exists there), any other name matches the name or id.
  /// The live value: what the user typed; a text area's text.
  virtual QString getElementValue(const QString& form, const QString& name, int index) = 0;
  virtual void setElementValue(const QString& form, const QString& name, const QString& value, int index) = 0;
  /// Selected values of a list and, in `texts`, their texts. For a list that
  /// allows one choice, `selectedIndex` gets its selected index (-1: none).
  virtual QString getSelectValues(const QString& form, const QString& name, QString& texts,
                                  int& selectedIndex) = 0;
  /// Selects exactly the options whose value is an item of `values`; a list
  /// that allows one choice gets the first of them.
  virtual void setSelectValues(const QString& form, const QString& name, const QString& values) = 0;
  /// Values of the ticked boxes of a group, in document order; a radio group
  /// gives at most one.
  virtual QString getCheckedValues(const QString& form, const QString& name) = 0;
  /// Ticks exactly the boxes whose value is an item of `values`; in a radio
  /// group only the first.
  virtual void setCheckedValues(const QString& form, const QString& name, const QString& values) = 0;
  virtual QString getInnerHtml(const QString& name, int index) = 0;
  virtual void setInnerHtml(const QString& name, const QString& html, int index) = 0;
  /// The anchor with the id opens `url` in the wizard's own browser.
  virtual void setLink(const QString& form, const QString& id, const QString& url) = 0;
  virtual void setInnerText(const QString& form, const QString& id, const QString& text) = 0;
  /// Replaces the element's whole inline style.
  virtual void setStyleText(const QString& form, const QString& id, const QString& style) = 0;
  virtual void pageTitle(QString& title) = 0;
  virtual bool hasElement(const QString& name) = 0;
  /// True when the form's submission was started.
  virtual bool submitForm(const QString& form) = 0;
  /// A new controller for the embedded frame whose element has the id `name`,
  /// or null; the caller owns it.
  virtual IContentController* frameController(const QString& name) = 0;
  /// The whole page, from its html element.
  virtual QString pageHtml() = 0;
};

}  // namespace vesk::enrolwise

/*
 * Builds windows around embedded forms and reports when a dialog goes away unanswered. create()
 * loads the form, embeds it and attaches the element that holds the request's context and the
 * closing flag. reject() and rootClosed() lead through close() to closeEvent(), while destruction
 * leads to answerClosed(). Both test the closing flag and set it before they emit, so the later
 * path does not answer again.
 */
#include <kvoui/dialog.h>

#include "loader.h"

#include <QCloseEvent>
#include <QShowEvent>

KVOUIDialog::KVOUIDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setAttribute(Qt::WA_DeleteOnClose);
}

KVOUIDialog* KVOUIDialog::create(const QString& name, const QString& locale, QWidget* parent,
                                 Qt::WindowFlags flags) {
  auto* dialog = new KVOUIDialog(parent, flags);
  QWidget* form = kvoui::loadForm(name, locale, dialog);
  if (!form) {
    delete dialog;
    return nullptr;
  }
  dialog->setObjectName(name);
  const int designedWidth = form->width();
  kvoui::embedForm(dialog, form);
  // Must follow embedForm(): the element's sizer records the window's size limits and watches its
  // children from construction on.
  dialog->element_ = new KVOUIElement(dialog);
  dialog->element_->setDesignedWidth(designedWidth);
  dialog->element_->setLocale(locale);
  return dialog;
}

KVOUIDialog::~KVOUIDialog() {
  // Destroyed with its parent before anyone answered: the request it shows
  // must not stay open.
  answerClosed();
}

// Runs in the destructor's body, where the element, a child of the dialog, still exists. After an
// ordinary close the flag is already set and nothing is sent.
void KVOUIDialog::answerClosed() {
  if (!element_ || element_->isClosing()) return;
  for (KVOUIDialog* child : findChildren<KVOUIDialog*>(QString(), Qt::FindDirectChildrenOnly)) child->close();
  element_->setClosing(true);
  emit element_->closing();
  if (element_->context()) emit respondClosed(element_->context(), element_->closeSelection());
}

void KVOUIDialog::rootClosed() { close(); }

// Escape arrives here. Going through close() lets closeEvent() answer; with closeOnEscape_ off the
// key does nothing.
void KVOUIDialog::reject() {
  if (closeOnEscape_) close();
}

void KVOUIDialog::closeEvent(QCloseEvent* event) {
  if (element_ && !element_->isClosing()) {
    // respondClosed may already mark the element closing; emit closing once.
    for (KVOUIDialog* child : findChildren<KVOUIDialog*>(QString(), Qt::FindDirectChildrenOnly))
      child->close();
    KVOPipeFacilityInvocationContext* context = element_->context();
    const int selection = element_->closeSelection();
    element_->setClosing(true);
    emit respondClosed(context, selection);
    emit element_->closing();
  } else if (element_) {
    for (KVOUIDialog* child : findChildren<KVOUIDialog*>(QString(), Qt::FindDirectChildrenOnly))
      child->close();
    emit element_->closing();
  }
  // QDialog::closeEvent() is not called: it would call reject() and ignore the event while the
  // dialog is still visible.
  event->accept();
}

void KVOUIDialog::showEvent(QShowEvent* event) {
  // A spontaneous event comes from the window system, as when a minimized window is restored, and
  // must leave the user's focus alone.
  if (!event->spontaneous()) kvoui::focusFirstTabStop(this);
  QDialog::showEvent(event);
  emit dialog_show();
}

void KVOUIDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  emit dialog_hide();
}

KVOUIWidget::KVOUIWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  setAttribute(Qt::WA_DeleteOnClose);
}

KVOUIWidget* KVOUIWidget::create(const QString& name, const QString& locale, QWidget* parent,
                                 Qt::WindowFlags flags) {
  auto* window = new KVOUIWidget(parent, flags);
  QWidget* form = kvoui::loadForm(name, locale, window);
  if (!form) {
    delete window;
    return nullptr;
  }
  window->setObjectName(name);
  const int designedWidth = form->width();
  kvoui::embedForm(window, form);
  window->element_ = new KVOUIElement(window);
  window->element_->setDesignedWidth(designedWidth);
  window->element_->setLocale(locale);
  return window;
}

void KVOUIWidget::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) kvoui::focusFirstTabStop(this);
  QWidget::showEvent(event);
}

#pragma once
// Internal: reading an embedded form file.

#include <QString>

class QWidget;

namespace kvoui {

/// True for a form name the library may open: 1 to 64 letters, digits or "_".
bool isFormName(const QString& name);

/// Builds the embedded form ":/forms/<name>.ui" as a child of `parent`, its
/// texts translated for `locale`; null when there is no such form.
QWidget* loadForm(const QString& name, const QString& locale, QWidget* parent);

/// Gives the focus to the form's default button when it can take it, else to
/// the first widget of the form's tab order that can, unless the window's
/// focus was chosen already. Return then answers the button drawn as the
/// default, never a button whose focus the window shows no sign of. The form loader keeps
/// the tab order of a form file only as far as the order the widgets were
/// made in, so without this a window opens with the focus on whichever
/// widget came first (the help form's text view, the optional message's box).
void focusFirstTabStop(QWidget* window);

/// Puts `form` into `window` so that it fills it, taking over its title and size limits.
void embedForm(QWidget* window, QWidget* form);

}  // namespace kvoui

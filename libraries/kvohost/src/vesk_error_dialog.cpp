// The error and choice dialog of the "vesk" facility.
#include <kvohost/facilities.h>
#include <kvohost/kvohost.h>

#include "decisions.h"
#include "form_steps.h"

#include <kvobase/dictionary.h>
#include <kvoui/dialog.h>

#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace {

// Maps the request's number: 1 blocks the parent window, 2 the whole application. Other numbers,
// negative ones included, give a dialog that blocks nothing.
Qt::WindowModality modalityFrom(long value) {
  switch (value) {
    case 1:
      return Qt::WindowModal;
    case 2:
      return Qt::ApplicationModal;
    default:
      return Qt::NonModal;
  }
}

}  // namespace

// Serves both the error and the choice dialog; the values decide which parts of the form are seen.
// It returns as soon as the form is shown, and the click handlers below send the answer.
KVOSTATUS KVOVeskQtFacility::ErrorDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket*) {
  auto list = KVORef<KVODictionaryList>::adopt(application_->dictionaryListForRequest(request, this));
  // When the session already has a form open, the new dialog becomes its child; otherwise it has
  // no parent.
  QWidget* parent = session->context() ? session->context()->widget() : nullptr;
  KVOUIDialog* dialog = KVOUIDialog::create(QStringLiteral("vesk_ErrorDialog"),
                                            list->search(QStringLiteral("locale")).asString(), parent);
  if (!dialog) return KVOSTATUS_FAILED;
  // Qt applies a changed modality only when a window is next shown, so this has to come before
  // show().
  dialog->setWindowModality(modalityFrom(request->attributeAsLong(QStringLiteral("window_modality"))));
  connect(dialog, &KVOUIDialog::respondClosed, this,
          qOverload<KVOPipeFacilityInvocationContext*, int>(&KVOVeskQtBaseFacility::respondClosed));
  KVOUIElement* element = kvohost::wireDialog(application_, dialog, session, request, this, list.get());
  if (!element) return KVOSTATUS_FAILED;
  // From here on the values come from the context that wireDialog set up, which is also where the
  // click handlers look up their results.
  KVODictionaryList* values = element->context()->dictionaryList();

  const QString icon = iconNameFromString(QStringLiteral("icon"), values);
  KVOBase::logDebug(QStringLiteral("ICON NAME:") + values->search(QStringLiteral("icon")).asString() + " " +
                    icon);
  kvohost::showIcon(element, QStringLiteral("icon"), icon);
  element->setChildProperty(QStringLiteral("toggle"), "offImage",
                            QPixmap(QStringLiteral(":/images/showdetails.png")));
  element->setChildProperty(QStringLiteral("toggle"), "onImage",
                            QPixmap(QStringLiteral(":/images/hidedetails.png")));

  const long shown = values->search(QStringLiteral("button_count")).asLong();
  // Hides the buttons beyond the count, from the last down. With a count of 1, buttons 3 and 2 are
  // hidden and the next loop prepares button 1. A count of 0 or less hides all three.
  for (long i = 3; i > shown && i >= 1; --i) element->hideChild(QStringLiteral("button%1").arg(i));
  // The count is a text from the values and may exceed the form: 5 is cut to 3, and the loop above
  // then hides nothing.
  for (long i = qMin(shown, 3L); i >= 1; --i) {
    const QString name = QStringLiteral("button%1").arg(i);
    element->setChildProperty(name, "icon", QIcon(QPixmap(QStringLiteral(":/images/greenpointer.png"))));
    // The choice base dictionary names no enable_ switches: a switch that is
    // absent leaves its button usable; one that is present must say "True".
    if (values->search(QStringLiteral("enable_") + name).isFound())
      element->enableChildIf(name, QStringLiteral("enable_") + name, values);
    else if (QWidget* button = element->child(name))
      button->setEnabled(true);
  }

  // The toggle starts in the state of the detail text, so that its picture agrees with what is
  // visible when the form opens.
  const bool withDetail =
      values->search(QStringLiteral("enable_description")).asString() == QLatin1String("True");
  element->showChildIf(QStringLiteral("detail"), QStringLiteral("enable_description"), values);
  element->setChildProperty(QStringLiteral("toggle"), "isOn", withDetail);
  element->showChildIf(QStringLiteral("formTitle"), QStringLiteral("enable_title"), values);
  element->showChildIf(QStringLiteral("close"), QStringLiteral("enable_close"), values);
  element->showChildIf(QStringLiteral("toggle"), QStringLiteral("enable_toggle"), values);
  // The row is needed when either the close button or the toggle is on; with both off it would
  // only take up empty space.
  const bool rowNeeded = values->search(QStringLiteral("enable_close")).asString() == QLatin1String("True") ||
                         values->search(QStringLiteral("enable_toggle")).asString() == QLatin1String("True");
  if (rowNeeded)
    element->showChild(QStringLiteral("buttonWidget"));
  else
    element->hideChild(QStringLiteral("buttonWidget"));

  // The texts are filled in before show(), so the window does not open with unfilled ones.
  element->interpolate(values);
  element->show();
  return KVOSTATUS_DEFERRED;
}

// Any difference from an error dialog comes from the dictionaries gathered for the request, not
// from code.
KVOSTATUS KVOVeskQtFacility::ChoiceDialog(KVOPipeSession* session, KVOPipePacket* request,
                                          KVOPipePacket* response) {
  return ErrorDialog(session, request, response);
}

namespace {

// The context must not be null; the callers check it. Gives -1 for a text that is neither a
// decimal number nor a selection name.
long choiceResult(KVOPipeFacilityInvocationContext* context, const char* key) {
  return kvohost::selectionFromString(context->dictionaryList()->search(QString::fromLatin1(key)).asString());
}

}  // namespace

// The three buttons pass a result of -1 on as it is; only close_clicked replaces it.
void KVOVeskQtFacility::button1_clicked(KVOPipeFacilityInvocationContext* context) {
  if (context) closeAndRespond(context, choiceResult(context, "button1_result"));
}
void KVOVeskQtFacility::button2_clicked(KVOPipeFacilityInvocationContext* context) {
  if (context) closeAndRespond(context, choiceResult(context, "button2_result"));
}
void KVOVeskQtFacility::button3_clicked(KVOPipeFacilityInvocationContext* context) {
  if (context) closeAndRespond(context, choiceResult(context, "button3_result"));
}

void KVOVeskQtFacility::close_clicked(KVOPipeFacilityInvocationContext* context) {
  if (!context) return;
  // close_result is optional. "7" is answered as 7, while an unknown name or a negative number
  // falls back to selectionClose.
  long selection = choiceResult(context, "close_result");
  if (selection < 0) selection = selectionClose;
  closeAndRespond(context, selection);
}

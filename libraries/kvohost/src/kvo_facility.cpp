// The "kvo" facility: message boxes.
#include <kvohost/facilities.h>
#include <kvohost/kvohost.h>

#include "decisions.h"
#include "form_steps.h"
#include "select_tables.h"

#include <kvobase/dictionary.h>
#include <kvoui/dialog.h>

// Walks the null-terminated array of tables and reads each in array order, so the built-in values
// of the message box and the startup error are registered before the first request.
KVOQtFacility::KVOQtFacility(KVOQtApplication* application) : application_(application) {
  for (const char* const* const* table = kvohost::kvoSelectTables(); *table; ++table)
    readSelectDictionaries(*table);
}

KVOQtFacility::~KVOQtFacility() = default;

QString KVOQtFacility::facility() const { return QStringLiteral("kvo"); }

// Shared by MessageBox and TestInternal. Once the box is open the result is KVOSTATUS_DEFERRED:
// the client's answer comes later, from the click handlers through closeAndRespond. A box that
// cannot be created or wired gives KVOSTATUS_FAILED instead.
KVOSTATUS KVOQtFacility::openMessageBox(KVOPipeSession* session, KVOPipePacket* request,
                                        bool withParentAndFocus) {
  // adopt() takes over the reference that the call returns, so this list is released on each way
  // out of the method.
  auto list = KVORef<KVODictionaryList>::adopt(
      application_->dictionaryListForRequest(request, this, QStringLiteral("MessageBox")));
  QWidget* parent =
      withParentAndFocus ? request->attributeAsWidget(QStringLiteral("window_parent")) : nullptr;
  KVOUIDialog* dialog = KVOUIDialog::create(QStringLiteral("kvo_MessageBox"),
                                            list->search(QStringLiteral("locale")).asString(), parent);
  if (!dialog) return KVOSTATUS_FAILED;
  // respondClosed is overloaded, so qOverload has to pick the version that takes a context and an
  // int.
  connect(dialog, &KVOUIDialog::respondClosed, this,
          qOverload<KVOPipeFacilityInvocationContext*, int>(&KVOVeskQtBaseFacility::respondClosed));
  KVOUIElement* element = kvohost::wireDialog(application_, dialog, session, request, this, list.get());
  // wireDialog has already discarded the dialog here, so it must not be touched again.
  if (!element) return KVOSTATUS_FAILED;
  KVODictionaryList* values = element->context()->dictionaryList();
  kvohost::showIcon(element, QStringLiteral("icon"), iconNameFromString(QStringLiteral("icon"), values));
  // The buttons in the loop count from 1, so 0 matches none of them and leaves the focus where it
  // is.
  const long focus = withParentAndFocus ? request->attributeAsLong(QStringLiteral("focus_button_index")) : 0;
  // Button 0 is left as the form has it; just 1 to 3 are optional. For i = 2 the text is the
  // expansion of "%{button_2}"; if that is empty, button2_widget is hidden and the focus step is
  // skipped, so a focus index naming an absent button has no effect.
  for (int i = 1; i <= 3; ++i) {
    const QString text = values->interpolateString(QStringLiteral("%{button_%1}").arg(i));
    if (text.isEmpty()) {
      element->hideChild(QStringLiteral("button%1_widget").arg(i));
      continue;
    }
    element->showChild(QStringLiteral("button%1_widget").arg(i));
    if (i == focus)
      if (QWidget* button = element->child(QStringLiteral("button%1").arg(i))) button->setFocus();
  }
  element->bringToFront(true);
  return KVOSTATUS_DEFERRED;
}

KVOSTATUS KVOQtFacility::MessageBox(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket*) {
  return openMessageBox(session, request, true);
}

// Opens the same box but ignores window_parent and focus_button_index.
KVOSTATUS KVOQtFacility::TestInternal(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket*) {
  return openMessageBox(session, request, false);
}

// Turns a click into the answer: for index 2 it looks up button_2_result and converts it with
// selectionFromString. A text that is no number and no selection name is sent on as -1.
void KVOQtFacility::answerButton(KVOPipeFacilityInvocationContext* context, int index) {
  if (!context) return;
  const long selection = kvohost::selectionFromString(
      context->dictionaryList()->search(QStringLiteral("button_%1_result").arg(index)).asString());
  // The index travels beside the selection, so a client can tell apart two buttons that share one
  // result.
  auto extra = KVORef<KVODictionary>::adopt(new KVODictionary);
  extra->set(QStringLiteral("button_index"), QString::number(index));
  closeAndRespond(context, selection, extra.get());
}

void KVOQtFacility::button0_clicked(KVOPipeFacilityInvocationContext* context) { answerButton(context, 0); }
void KVOQtFacility::button1_clicked(KVOPipeFacilityInvocationContext* context) { answerButton(context, 1); }
void KVOQtFacility::button2_clicked(KVOPipeFacilityInvocationContext* context) { answerButton(context, 2); }
void KVOQtFacility::button3_clicked(KVOPipeFacilityInvocationContext* context) { answerButton(context, 3); }

// Closing the box sends selectionClose without consulting the dictionaries, and without a
// button_index.
void KVOQtFacility::close_clicked(KVOPipeFacilityInvocationContext* context) {
  closeAndRespond(context, selectionClose);
}

void KVOQtFacility::test_clicked(KVOPipeFacilityInvocationContext* context) {
  KVOPipeFacilityInvocationContext* current =
      context && context->session() ? context->session()->context() : nullptr;
  KVOBase::logDebug(QStringLiteral("@@@@ context %1, session context %2")
                        .arg(reinterpret_cast<quintptr>(context))
                        .arg(reinterpret_cast<quintptr>(current)));
  if (current)
    KVOBase::logDebug(QStringLiteral("@@@@ widget %1, session widget %2")
                          .arg(reinterpret_cast<quintptr>(context->widget()))
                          .arg(reinterpret_cast<quintptr>(current->widget())));
  kvoErrorDialog(QStringLiteral("hahahahah"), {}, {}, -1, {}, {});
}

// Gives a new dictionary per call, and an empty one rather than null for methods other than
// MessageBox.
KVODictionary* KVOQtFacility::methodInformation(const QString& method) {
  auto* information = new KVODictionary;
  if (method == QLatin1String("MessageBox"))
    information->set(QStringLiteral("selectors"), QStringList{QStringLiteral("MessageBox")});
  return information;
}

#include <kvohost/facilities.h>

#include "decisions.h"

#include <kvobase/dictionary.h>
#include <kvoui/element.h>

#include <QWidget>

#include <cstring>

KVOVeskQtBaseFacility::KVOVeskQtBaseFacility() = default;
KVOVeskQtBaseFacility::~KVOVeskQtBaseFacility() = default;

void KVOVeskQtBaseFacility::closeAndRespond(void* context, long selection, KVODictionary* extra) {
  auto* invocation = static_cast<KVOPipeFacilityInvocationContext*>(context);
  if (!invocation) return;
  // The form's element holds the context; closing the form may release it.
  auto keep = KVORef<KVOPipeFacilityInvocationContext>::share(invocation);
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  response->setAttribute(QStringLiteral("RSCD"), 0);
  response->setAttribute(QStringLiteral("selected_button"), selection);
  if (extra) response->updateAttributes(extra);
  QWidget* widget = invocation->widget();
  if (KVOUIElement* element = KVOUIElement::elementFromQObject(widget)) element->setClosing(true);
  KVOPipeFacility::sendResponse(invocation->session(), invocation->request(), response.get());
  if (widget) widget->close();
}

void KVOVeskQtBaseFacility::respondClosed(KVOPipeFacilityInvocationContext* context, int selection) {
  KVOBase::logDebug(QStringLiteral("respondClosed %1").arg(selection));
  closeAndRespond(context, selection, nullptr);
}

void KVOVeskQtBaseFacility::respondClosed(KVOPipeFacilityInvocationContext* context) {
  respondClosed(context, 0);
}

QString KVOVeskQtBaseFacility::iconNameFromString(const QString& key, KVODictionaryList* list) {
  if (!list || key.isEmpty()) return {};
  const QString value = list->search(key).asString();
  KVOBase::logDebug(QStringLiteral("icon found value:") + value);
  bool number = false;
  const long index = value.toLong(&number);
  if (number) KVOBase::logDebug(QStringLiteral("id for value:") + kvohost::iconNameForIndex(index));
  return kvohost::iconPathForValue(value);
}

char16_t* KVOVeskQtBaseFacility::wCharLookup(const QString& key, KVOPipePacket* packet) {
  if (!packet || !packet->hasAttribute(key)) return nullptr;
  const QString text = packet->attributeAsString(key);
  if (text.isEmpty()) return nullptr;
  auto* buffer = new char16_t[static_cast<std::size_t>(text.size()) + 1];
  std::memcpy(buffer, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  return buffer;
}

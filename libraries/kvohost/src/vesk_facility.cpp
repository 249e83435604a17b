// The "vesk" facility: construction, the relay, forms opened by name.
#include <kvohost/facilities.h>
#include <kvohost/kvohost.h>

#include "decisions.h"
#include "select_tables.h"

#include <kvobase/dictionary.h>
#include <kvoui/dialog.h>
#include <platform/settings.h>

#include <QMovie>
#include <QTimer>

// The tables must be read first, since the consent dictionary changed below is one of them.
KVOVeskQtFacility::KVOVeskQtFacility(KVOQtApplication* application) : application_(application) {
  for (const char* const* const* table = kvohost::veskSelectTables(); *table; ++table)
    readSelectDictionaries(*table);
  // The policy addresses are deployment settings, and stay translatable: a
  // catalogue may name the page of its language for the configured address.
  using vesk::platform::Setting;
  // Each of the two addresses fills two entries: the link in the consent form and the one in the
  // notice about a missing connection.
  const QString privacy = QString::fromStdString(vesk::platform::setting(Setting::KVO_PRIVACY_LINK));
  const QString exportCompliance =
      QString::fromStdString(vesk::platform::setting(Setting::KVO_EXPORT_COMPLIANCE_LINK));
  auto consent = KVORef<KVODictionary>::adopt(selectDictionary(QStringLiteral("PrivacyPolicyConsent")));
  const auto configure = [&consent](const char* key, const QString& address) {
    // The built-in value is fetched before it is replaced, because its context and text id have to
    // be carried over. So privacy_link takes the configured address but keeps the id
    // IDS_KVOACBDLGPRIVACYLINK, by which a catalogue can still translate it.
    const KVOValue builtIn = consent->getValue(QString::fromLatin1(key));
    consent->setTranslatable(QString::fromLatin1(key), address, builtIn.context(), builtIn.textId());
  };
  configure("privacy_link", privacy);
  configure("export_compliance_link", exportCompliance);
  configure("icr_policy_link_privacy", privacy);
  configure("icr_policy_link_export_compliance", exportCompliance);
}

KVOVeskQtFacility::~KVOVeskQtFacility() {
  if (waitMovie_) {
    waitMovie_->stop();
    delete waitMovie_;
    // Cleared before closeWaitWindow() runs, so that no dangling movie pointer is left for it.
    waitMovie_ = nullptr;
  }
  closeWaitWindow();
}

QString KVOVeskQtFacility::facility() const { return QStringLiteral("vesk"); }

// Forwards the request to the method named in "target". An empty target completes at once with
// nothing set, a refused one completes with a result code and message, and a forwarded one is
// deferred until the target answers.
KVOSTATUS KVOVeskQtFacility::TestInternal(KVOPipeSession* session, KVOPipePacket* request,
                                          KVOPipePacket* response) {
  const QString target = request->attributeAsString(QStringLiteral("target"));
  if (target.isEmpty()) return KVOSTATUS_COMPLETE;
  if (!kvohost::isRelayTarget(target)) {
    response->setAttribute(QStringLiteral("RSCD"), static_cast<long>(KVOPipeResultRefused));
    response->setAttribute(QStringLiteral("message"),
                           QStringLiteral("the relay does not forward to \"%1\"").arg(target), false);
    return KVOSTATUS_COMPLETE;
  }
  auto relay = KVORef<KVOPipeSession>::adopt(KVOPipeInternalConduit::connect());
  if (!relay) return KVOSTATUS_FAILED;
  // The new packet takes the target as its code, for example "kvo.MessageBox", and all attributes
  // of the request, "target" itself included.
  auto relayed = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(target, nullptr, 0));
  relayed->setAttributeMap(request->attributeMap());
  // The target's answer is passed on when it comes. Waiting for it here, in a
  // nested event loop, would hold every relay opened later until this one is
  // answered.
  auto client = KVORef<KVOPipeSession>::share(session);
  // share() adds a reference where adopt() takes one over. The callback runs after this method has
  // returned, so the session and the request it captures must be kept alive by references of its
  // own.
  auto original = KVORef<KVOPipePacket>::share(request);
  const bool sent = relay->sendLater(relayed.get(), [client, original](const QVariantMap& attributes) {
    auto answer = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    answer->setAttributeMap(attributes);
    // Answers the original request on the client's session, so the client sees the target's
    // attributes as the reply to its own call.
    KVOPipeFacility::sendResponse(client.get(), original.get(), answer.get());
  });
  // Nothing was sent, so no callback will answer; the response has to be completed here rather
  // than deferred.
  if (!sent) {
    // The host goes on: the relay failed, and says why.
    response->setAttribute(QStringLiteral("RSCD"), static_cast<long>(KVOPipeResultHandlerFailed));
    response->setAttribute(QStringLiteral("message"),
                           QStringLiteral("the relay to %1 failed: %2").arg(target, relay->errorString()),
                           false);
    return KVOSTATUS_COMPLETE;
  }
  return KVOSTATUS_DEFERRED;
}

// Opens the form whose name is the request's code. The locale is borrowed from the form already
// open on the session, and stays empty when there is none.
KVOSTATUS KVOVeskQtFacility::_default(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket*) {
  QString locale;
  if (KVOPipeFacilityInvocationContext* open = session->context())
    if (open->dictionaryList()) locale = open->dictionaryList()->search(QStringLiteral("locale")).asString();
  KVOUIWidget* form = KVOUIWidget::create(request->code(), locale, nullptr);
  if (!form) return KVOSTATUS_FAILED;
  // Makes this facility the receiver of the form's clicks, such as closeDialog_clicked.
  form->element()->setDelegate(this);
  auto list = KVORef<KVODictionaryList>::adopt(new KVODictionaryList);
  auto attributes = KVORef<KVOPipePacketDictionary>::adopt(new KVOPipePacketDictionary(request));
  // The request's attributes are the only values in this list, so the form's placeholders are
  // filled from them and not from the select dictionaries.
  list->append(attributes.get());
  form->element()->interpolate(list.get());
  form->show();
  return KVOSTATUS_DEFERRED;
}

void KVOVeskQtFacility::closeDialog_clicked(KVOPipeFacilityInvocationContext* context) {
  // A form opened by name has no context: the pressed button names its form.
  KVOUIElement* element =
      context ? KVOUIElement::elementFromQObject(context->widget()) : KVOUIElement::invokingElement();
  if (!element) return;
  element->setClosing(true);
  // The form is destroyed a millisecond later, from the event loop, because the pressed button is
  // still handling its click and belongs to that form. With the element as the timer's context,
  // the call is dropped if the element is gone by then.
  QTimer::singleShot(1, element, &KVOUIElement::destroy);
}

// An empty dictionary, not null, for each method name.
KVODictionary* KVOVeskQtFacility::methodInformation(const QString&) { return new KVODictionary; }

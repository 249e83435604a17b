#include <kvopipe/facility.h>

#include <kvobase/dictionary.h>

#include <QMetaMethod>
#include <QRegularExpression>
#include <QWidget>

namespace {

const QByteArray kHandlerParameters = QByteArrayLiteral("(KVOPipeSession*,KVOPipePacket*,KVOPipePacket*)");

bool isHandler(const QMetaMethod& method) {
  return method.methodType() == QMetaMethod::Slot && method.parameterCount() == 3 &&
         method.methodSignature().endsWith(kHandlerParameters) &&
         (qstrcmp(method.typeName(), "KVOSTATUS") == 0 || qstrcmp(method.typeName(), "long") == 0);
}

}  // namespace

KVOPipeBase::~KVOPipeBase() = default;

KVOPipeFacility::KVOPipeFacility(QObject* parent) : QObject(parent) {}

KVOPipeFacility::~KVOPipeFacility() = default;

int KVOPipeFacility::handlerIndex(const QString& name) const {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
  if (!identifier.match(name).hasMatch()) return -1;
  const int index = metaObject()->indexOfMethod((name.toLatin1() + kHandlerParameters).constData());
  return index >= 0 && isHandler(metaObject()->method(index)) ? index : -1;
}

bool KVOPipeFacility::hasHandler(const QString& name) const { return handlerIndex(name) >= 0; }

QStringList KVOPipeFacility::handlerNames() const {
  QStringList names;
  for (int i = 0; i < metaObject()->methodCount(); ++i)
    if (isHandler(metaObject()->method(i))) names.append(QString::fromLatin1(metaObject()->method(i).name()));
  names.removeDuplicates();
  return names;
}

KVOSTATUS KVOPipeFacility::dispatch(KVOPipeSession* session, KVOPipePacket* request) {
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  KVOSTATUS status = KVOSTATUS_FAILED;
  const int index = handlerIndex(request->code());
  if (index >= 0) {
    KVOPipePacket* responsePacket = response.get();
    void* arguments[] = {&status, &session, &request, &responsePacket};
    QMetaObject::metacall(this, QMetaObject::InvokeMetaMethod, index, arguments);
  } else {
    status = _default(session, request, response.get());
  }
  if (status == KVOSTATUS_COMPLETE)
    sendResponse(session, request, response.get());
  else if (status != KVOSTATUS_DEFERRED)
    sendError(session, request, KVOPipeResultHandlerFailed,
              QStringLiteral("the handler of %1 failed (%2)").arg(request->facilityAndCode()).arg(status));
  return status;
}

void KVOPipeFacility::sendResponse(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response) {
  if (!session || !request || !response) return;
  if (request->answered_) {
    KVOBase::logError(
        QStringLiteral("kvopipe: a second response to %1 dropped").arg(request->facilityAndCode()));
    return;
  }
  request->answered_ = true;
  session->deliverResponse(request, response);
}

void KVOPipeFacility::sendError(KVOPipeSession* session, KVOPipePacket* request, long code,
                                const QString& message) {
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  response->setAttribute(QStringLiteral("RSCD"), code);
  response->setAttribute(QStringLiteral("message"), message, false);
  KVOBase::logDebug(
      QStringLiteral("kvopipe: %1 answered %2: %3").arg(request->facilityAndCode()).arg(code).arg(message));
  sendResponse(session, request, response.get());
}

KVOSTATUS KVOPipeFacility::_default(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket*) {
  sendError(session, request, KVOPipeResultUnknownMethod,
            QStringLiteral("the facility \"%1\" has no method \"%2\"").arg(facility(), request->code()));
  return KVOSTATUS_DEFERRED;  // answered already
}

KVOSTATUS KVOPipeFacility::index(KVOPipeSession*, KVOPipePacket* request, KVOPipePacket* response) {
  response->setAttribute(QStringLiteral("methods"), handlerNames().join(QLatin1Char(',')), false);
  if (request->hasAttribute(QStringLiteral("method"))) {
    KVORef<KVODictionary> information =
        KVORef<KVODictionary>::adopt(methodInformation(request->attributeAsString(QStringLiteral("method"))));
    if (information) response->updateAttributes(information.get());
  }
  return KVOSTATUS_COMPLETE;
}

KVODictionary* KVOPipeFacility::methodInformation(const QString&) { return new KVODictionary; }

void KVOPipeFacility::readSelectDictionaries(const char* const* table) {
  if (!table) return;
  const char* const* at = table;
  while (*at) {
    const QString name = QString::fromUtf8(at[0]);
    const char* parentName = at[1];
    at += 2;
    KVORef<KVODictionary> parent;
    if (parentName) {
      parent = selectDictionaries_.value(QString::fromUtf8(parentName));
      if (!parent)
        KVOBase::logError(QStringLiteral("kvopipe: %1 names the unknown parent %2").arg(name, parentName));
    }
    auto dictionary = KVORef<KVODictionary>::adopt(new KVODictionary(parent.get()));
    for (; *at; at += 4) {
      const QString key = QString::fromUtf8(at[0]);
      const QString value = QString::fromUtf8(at[2] ? at[2] : "");
      if (at[1])
        dictionary->setTranslatable(key, value, QString::fromUtf8(at[1]),
                                    QString::fromUtf8(at[3] ? at[3] : ""));
      else
        dictionary->set(key, value);
    }
    ++at;  // the null that ends the entries
    selectDictionaries_.insert(name, dictionary);
  }
}

KVODictionary* KVOPipeFacility::selectDictionary(const QString& name) const {
  KVORef<KVODictionary> found = selectDictionaries_.value(name);
  return found ? KVORef<KVODictionary>::share(found.get()).take() : nullptr;
}

KVOPipeFacilityInvocationContext::KVOPipeFacilityInvocationContext(KVOPipeFacility* facility,
                                                                   KVOPipeSession* session,
                                                                   KVOPipePacket* request, QWidget* widget,
                                                                   KVODictionaryList* dictionaryList)
    : facility_(facility),
      session_(KVORef<KVOPipeSession>::share(session)),
      request_(KVORef<KVOPipePacket>::share(request)),
      widget_(widget),
      list_(KVORef<KVODictionaryList>::share(dictionaryList)) {}

KVOPipeFacilityInvocationContext::~KVOPipeFacilityInvocationContext() {
  if (session_ && session_->context() == this) session_->setContext(nullptr);
}

QWidget* KVOPipeFacilityInvocationContext::widget() const { return widget_.data(); }

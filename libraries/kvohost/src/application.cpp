#include <kvohost/facilities.h>
#include <kvohost/kvohost.h>

#include "decisions.h"
#include "form_steps.h"
#include "locale_translator.h"

#include <kvobase/dictionary.h>
#include <kvobase/translator_cache.h>
#include <kvopipe/server.h>
#include <kvoui/dialog.h>
#include <kvoui/element.h>
#include <qtls/defaultssl.h>

#include <QEventLoop>
#include <QTranslator>

#include <cstdlib>

namespace kvohost {

LocaleTranslatorScope::LocaleTranslatorScope(const QString& qmFileName, const QString& locale) {
  if (!QCoreApplication::instance()) return;
  translator_ = KVOTranslatorCache::translatorForLocale(qmFileName, locale);
  if (translator_) installed_ = QCoreApplication::installTranslator(translator_);
}

LocaleTranslatorScope::~LocaleTranslatorScope() { removeLocaleTranslator(); }

void LocaleTranslatorScope::removeLocaleTranslator() {
  if (installed_ && translator_ && QCoreApplication::instance())
    QCoreApplication::removeTranslator(translator_);
  installed_ = false;
}

KVOUIElement* wireDialog(KVOQtApplication* application, KVOUIDialog* dialog, KVOPipeSession* session,
                         KVOPipePacket* request, KVOPipeFacility* facility, KVODictionaryList* list) {
  KVOUIElement* element = application->initUI(dialog->element(), session, request, facility, list);
  if (!element) {
    dialog->element()->setClosing(true);
    delete dialog;
  }
  return element;
}

}  // namespace kvohost

// ---- the plain frame --------------------------------------------------------

QString KVOApplication::choosePipePrefix(const char* argument1, const char* environment,
                                         const QString& programPath) {
  return kvohost::pipePrefixFrom(argument1, environment, KVOPipeNamedConduit::defaultPipePrefix(programPath));
}

KVOApplication::KVOApplication(int& argc, char** argv, bool namedPipe) {
  if (!QCoreApplication::instance()) ownCore_ = new QCoreApplication(argc, argv);
  if (!namedPipe) {
    server_ = new KVOPipeServer();
    return;
  }
  const QString program = argc > 0 && argv && argv[0] ? QString::fromLocal8Bit(argv[0]) : QString();
  prefix_ = choosePipePrefix(argc > 1 ? argv[1] : nullptr, std::getenv("PROCESS_ARGUMENTS"), program);
  KVOBase::logDebug(QStringLiteral("creating pipe server with prefix %1").arg(prefix_));
  server_ = new KVOPipeServer(prefix_, -1);
}

KVOApplication::~KVOApplication() {
  delete server_;
  delete ownCore_;
}

int KVOApplication::exec() {
  initialize();
  while (!server_->hasTerminated()) {
    process();
    // Wait up to 100 ms, handling the events (new clients, their bytes) that come meanwhile.
    QEventLoop pause;
    QTimer::singleShot(100, &pause, &QEventLoop::quit);
    pause.exec();
  }
  uninitialize();
  return 0;
}

void KVOApplication::process() { server_->poll(); }

void KVOApplication::initialize() {
  if (refCount_ == 0) registerDefaultFacilities();
  ++refCount_;
}

void KVOApplication::uninitialize() {
  if (refCount_ == 0) return;
  if (--refCount_ == 0) unregisterDefaultFacilities();
}

void KVOApplication::registerDefaultFacilities() {
  defaultFacility_ = new KVOVeskFacility(this);
  KVOPipeConduit::registerFacility(defaultFacility_, QString());
}

void KVOApplication::unregisterDefaultFacilities() {
  if (!defaultFacility_) return;
  KVOPipeConduit::unregisterFacility(defaultFacility_->facility());
  delete defaultFacility_;
  defaultFacility_ = nullptr;
}

KVOVeskFacility::KVOVeskFacility(KVOApplication* application) : application_(application) {}
KVOVeskFacility::~KVOVeskFacility() = default;
QString KVOVeskFacility::facility() const { return QStringLiteral("vesk"); }

// ---- the Qt frame -----------------------------------------------------------

KVOQtApplication::KVOQtApplication(int& argc, char** argv, bool namedPipe)
    : QApplication(argc, argv), KVOApplication(argc, argv, namedPipe) {
  vesk::qtls::configureDefaultSsl();
  connect(&pollTimer_, &QTimer::timeout, this, &KVOQtApplication::process);
  pollTimer_.start(21);
  // The host serves until its pipe server ends, not until its last dialog closes.
  setQuitOnLastWindowClosed(false);
  KVOTranslatorCache::retain();
}

KVOQtApplication::~KVOQtApplication() {
  // Facilities left registered by an exec that did not return go first.
  unregisterDefaultFacilities();
  KVOTranslatorCache::release();
}

int KVOQtApplication::exec() {
  initialize();
  const int code = QApplication::exec();
  uninitialize();
  return code;
}

void KVOQtApplication::process() {
  if (server()->hasTerminated())
    QCoreApplication::quit();
  else
    server()->poll();
}

void KVOQtApplication::registerDefaultFacilities() {
  veskFacility_ = new KVOVeskQtFacility(this);
  kvoFacility_ = new KVOQtFacility(this);
  KVOPipeConduit::registerFacility(veskFacility_, QString());
  KVOPipeConduit::registerFacility(kvoFacility_, QString());
}

void KVOQtApplication::unregisterDefaultFacilities() {
  if (veskFacility_) KVOPipeConduit::unregisterFacility(veskFacility_->facility());
  if (kvoFacility_) KVOPipeConduit::unregisterFacility(kvoFacility_->facility());
  delete veskFacility_;
  delete kvoFacility_;
  veskFacility_ = nullptr;
  kvoFacility_ = nullptr;
}

KVODictionaryList* KVOQtApplication::dictionaryListForRequest(KVOPipePacket* request,
                                                              KVOPipeFacility* facility,
                                                              const QString& defaultSelector) {
  auto* list = new KVODictionaryList;
  auto requestView = KVORef<KVOPipePacketDictionary>::adopt(new KVOPipePacketDictionary(request));
  list->append(requestView.get());
  const QString selector = request->hasAttribute(QStringLiteral("selector"))
                               ? request->attributeAsString(QStringLiteral("selector"))
                               : defaultSelector;
  if (!selector.isEmpty() && facility) {
    auto dictionary = KVORef<KVODictionary>::adopt(facility->selectDictionary(selector));
    list->append(dictionary.get());
  }
  return list;
}

KVOUIElement* KVOQtApplication::initUI(KVOUIElement* element, KVOPipeSession* session, KVOPipePacket* request,
                                       KVOPipeFacility* facility, KVODictionaryList* list, Qt::WindowFlags) {
  if (!element || !element->widget() || !session) return nullptr;
  element->setDelegate(facility);

  if (session->partnerPID() != 0) {
    element->setClientPID(session->partnerPID());
  } else {
    // An in-process request acts for the client whose request came last.
    for (KVOPipeSession* at = session; at && at->conduit() && at->conduit()->parentConduit();) {
      at = at->conduit()->parentConduit()->lastActiveSession();
      if (at && at->partnerPID() != 0) {
        element->setClientPID(at->partnerPID());
        break;
      }
      if (at == session) break;
    }
  }

  element->widget()->setWindowTitle(QStringLiteral("%{caption}"));
  auto context = KVORef<KVOPipeFacilityInvocationContext>::adopt(
      new KVOPipeFacilityInvocationContext(facility, session, request, element->widget(), list));
  element->setContext(context.get());
  session->setContext(element->context());
  element->setCloseSelection(selectionClose);

  const QString locale = list->search(QStringLiteral("locale")).asString();
  KVOBase::logDebug(QStringLiteral("Locale from dlist is %1").arg(locale));
  element->setLocale(locale);

  connect(element, &KVOUIElement::closing, this, &KVOQtApplication::elementClosing, Qt::UniqueConnection);
  connect(element, &KVOUIElement::localeChanged, this, &KVOQtApplication::elementLocaleChanged,
          Qt::UniqueConnection);
  element->interpolate(list);
  element->widget()->updateGeometry();
  return element;
}

void KVOQtApplication::elementClosing() {
  auto* element = qobject_cast<KVOUIElement*>(sender());
  if (!element || !element->context()) return;
  KVOPipeSession* session = element->context()->session();
  if (session && session->context() == element->context()) session->setContext(nullptr);
}

void KVOQtApplication::elementLocaleChanged() {
  auto* element = qobject_cast<KVOUIElement*>(sender());
  if (element && element->context()) element->interpolate(element->context()->dictionaryList());
}

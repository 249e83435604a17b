// The sign-in request of the "kvo" facility.
#include <kvohost/facilities.h>

#include "locale_translator.h"

#include <veskQ7Services/veskQ7Services.h>

#include <QCoreApplication>

#include <memory>

namespace {

/// The texts of the sign-in window, in the language of the installed translator.
QString signOnDialogText(int index) {
  switch (index) {
    case 0:
      return QCoreApplication::translate("KVOVeskData", "Tarnwick Account", "IDS_KVOQ7DLGIDTITLELABEL");
    case 1:
      return QCoreApplication::translate("KVOVeskData", "Connecting...", "IDS_KVOQ7DLGIDCONNECTLABEL");
    default:
      return {};
  }
}

}  // namespace

KVOSTATUS KVOQtFacility::SorrelSignOnDialog(KVOPipeSession* session, KVOPipePacket* request,
                                            KVOPipePacket* response) {
  KVOBase::logDebug(QStringLiteral("KVOQtFacility::SorrelSignOnDialog invoked***"));
  auto signIn = std::make_unique<veskQ7Services>();
  signIn->setProductLineCode(request->attributeAsString(QStringLiteral("product_id")));
  signIn->setSerialNumber(request->attributeAsString(QStringLiteral("serial_no")));
  const QString locale = request->attributeAsString(QStringLiteral("locale"));
  {
    kvohost::LocaleTranslatorScope translation(QStringLiteral("kvohost.qm"), locale);
    signIn->setWindowsTitle(signOnDialogText(0));
    signIn->setConnectingLabel(signOnDialogText(1));
    signIn->setParentPID(session->partnerPID());
    signIn->setLocale(locale);
  }  // the translator goes before the sign-in starts
  // Runs its own event loop until the sign-in has ended; the pipe server goes
  // on serving other clients meanwhile.
  const bool signedIn = signIn->startAutentification();
  const QString guid = signedIn ? signIn->GetOrduGuidString() : QString();
  const int status = signedIn ? 0 : static_cast<int>(signIn->GetErrorCode());
  signIn.reset();
  response->setAttribute(QStringLiteral("ordu_user_id"), guid, false);
  response->setAttribute(QStringLiteral("q7_status_code"), status);
  return KVOSTATUS_COMPLETE;
}

#include "network/ProcessEventDialog.h"

#include "wizard/InternalData.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace vesk::enrolwise {

ProcessEventDialog::ProcessEventDialog(CInternalData* internalData) : mInternalData(internalData) {}

void ProcessEventDialog::slotAccept() {
  if (mInternalData) mInternalData->logNetworkStatus(QStringLiteral("ProcessEventDialog::slotAccept"));
  QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

void ProcessEventDialog::slotReject() {
  if (mInternalData) mInternalData->logNetworkStatus(QStringLiteral("ProcessEventDialog::slotReject"));
  QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

namespace {

ProcessEventDialog* makeWaitDialog(CInternalData* internalData) {
  auto* dialog = new ProcessEventDialog(internalData);
  dialog->setModal(true);
  dialog->setAttribute(Qt::WA_DontShowOnScreen);
  dialog->resize(0, 0);
  return dialog;
}

// The process's wait dialog lives as long as the application object: it is
// deleted when that object goes, while the window system is still there.
QPointer<ProcessEventDialog> sharedDialog;
bool sharedInUse = false;

void deleteSharedDialog() {
  delete sharedDialog.data();
  sharedInUse = false;
}

}  // namespace

WaitDialogLease::WaitDialogLease(CInternalData* internalData) : mShared(!sharedInUse) {
  if (!mShared) {
    mDialog = makeWaitDialog(internalData);
    return;
  }
  if (!sharedDialog) {
    sharedDialog = makeWaitDialog(internalData);
    qAddPostRoutine(deleteSharedDialog);
  }
  sharedInUse = true;
  mDialog = sharedDialog;
  mDialog->setInternalData(internalData);
}

WaitDialogLease::~WaitDialogLease() {
  if (!mShared) {
    delete mDialog;
    return;
  }
  QCoreApplication::removePostedEvents(mDialog, QEvent::MetaCall);
  mDialog->setInternalData(nullptr);
  sharedInUse = false;
}

}  // namespace vesk::enrolwise

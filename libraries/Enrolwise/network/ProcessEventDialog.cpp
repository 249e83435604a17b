#include "network/ProcessEventDialog.h"

#include "wizard/InternalData.h"

#include <QMetaObject>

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

}  // namespace vesk::enrolwise

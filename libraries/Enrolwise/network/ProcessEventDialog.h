#pragma once
// An invisible modal dialog whose nested event loop waits for a network
// answer without freezing the user interface: the owner connects the events
// that end the wait to slotAccept() and slotReject() and runs it. UI thread only.

#include <QDialog>

namespace vesk::enrolwise {

class CInternalData;

class ProcessEventDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ProcessEventDialog(CInternalData* internalData);

  void setInternalData(CInternalData* internalData) { mInternalData = internalData; }

 public slots:
  /// Closes the dialog accepted on the next pass of the event loop, so that the
  /// signal that called it returns first.
  void slotAccept();
  /// The same, rejected.
  void slotReject();

 private:
  CInternalData* mInternalData;
};

/// The wait dialog of one wait: the process's own, made modal, invisible and
/// 0 x 0 once, so that its native window is not made again for every wait.
/// A wait that starts inside another's nested loop gets a dialog of its own.
/// When the lease ends, an answer still queued for the dialog is dropped: it
/// belongs to this wait and must not end the next one.
class WaitDialogLease {
 public:
  explicit WaitDialogLease(CInternalData* internalData);
  ~WaitDialogLease();
  WaitDialogLease(const WaitDialogLease&) = delete;
  WaitDialogLease& operator=(const WaitDialogLease&) = delete;

  ProcessEventDialog* get() const { return mDialog; }
  ProcessEventDialog* operator->() const { return mDialog; }

 private:
  ProcessEventDialog* mDialog;
  bool mShared;
};

}  // namespace vesk::enrolwise

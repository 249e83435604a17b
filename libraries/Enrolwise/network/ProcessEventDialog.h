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

 public slots:
  /// Closes the dialog accepted on the next pass of the event loop, so that the
  /// signal that called it returns first.
  void slotAccept();
  /// The same, rejected.
  void slotReject();

 private:
  CInternalData* mInternalData;
};

}  // namespace vesk::enrolwise

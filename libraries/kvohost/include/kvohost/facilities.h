#pragma once
// The facilities the dialog host serves: "vesk" and "kvo".
//
// A request "vesk.ErrorDialog" calls the slot ErrorDialog of the "vesk"
// facility. A handler answers 0 (response complete), 1 (failed: the client
// gets an error response) or 2 (a form is open; it answers through
// `closeAndRespond`). Every form answer carries "RSCD" 0 and
// "selected_button", a selection code.

#include <kvohost/kvohost_export.h>
#include <kvopipe/facility.h>

#include <QPointer>
#include <QString>

#include <kvoui/element.h>

class KVOApplication;
class KVOQtApplication;
class QMovie;

/// Selection codes answered in "selected_button".
enum KVOSelection : long {
  selectionNone = 0,
  selectionOK = 1,
  selectionClose = 2,
  selectionYes = 3,
  selectionNo = 4,
  selectionNotShown = 5
};

/// The plain frame's facility "vesk": it has no handlers, so every request
/// gets the pipe library's answer for a method without a slot.
class KVOHOST_EXPORT KVOVeskFacility : public KVOPipeFacility {
  Q_OBJECT
 public:
  explicit KVOVeskFacility(KVOApplication* application);
  ~KVOVeskFacility() override;
  QString facility() const override;

 private:
  KVOApplication* application_;
};

/// What both Qt facilities share: the deferred answer and the icons.
class KVOHOST_EXPORT KVOVeskQtBaseFacility : public KVOPipeFacility {
  Q_OBJECT
 public:
  KVOVeskQtBaseFacility();
  ~KVOVeskQtBaseFacility() override;

  /// Answers the form of `context` with "RSCD" 0, "selected_button"
  /// `selection` and the entries of `extra`, then closes the form. The form
  /// reports nothing more afterwards. A null context does nothing.
  void closeAndRespond(void* context, long selection, KVODictionary* extra = nullptr);
  /// The image resource of the icon number held by `key` in `list`, or empty.
  QString iconNameFromString(const QString& key, KVODictionaryList* list);
  /// A new NUL-terminated copy of the text attribute `key`, owned by the caller
  /// (delete[]); null when absent or empty.
  char16_t* wCharLookup(const QString& key, KVOPipePacket* packet);

 public slots:
  virtual void respondClosed(KVOPipeFacilityInvocationContext* context, int selection);
  void respondClosed(KVOPipeFacilityInvocationContext* context);
};

/// The facility "vesk": error, choice, optional-message, please-wait and
/// privacy-policy dialogs, the relay and forms opened by name.
class KVOHOST_EXPORT KVOVeskQtFacility : public KVOVeskQtBaseFacility {
  Q_OBJECT
 public:
  explicit KVOVeskQtFacility(KVOQtApplication* application);
  ~KVOVeskQtFacility() override;
  QString facility() const override;

 public slots:
  KVOSTATUS _default(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response) override;
  KVOSTATUS ErrorDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  KVOSTATUS PrivacyPolicyDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  KVOSTATUS PleaseWaitDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  KVOSTATUS ChoiceDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  KVOSTATUS OptionalMessageDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  KVOSTATUS TestInternal(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  void closeDialog_clicked(KVOPipeFacilityInvocationContext* context);
  void optionalDoNotShowChanged(int state);
  void OK_clicked(KVOPipeFacilityInvocationContext* context);
  void close_clicked(KVOPipeFacilityInvocationContext* context);
  void decline_clicked(KVOPipeFacilityInvocationContext* context);
  void accept_clicked(KVOPipeFacilityInvocationContext* context);
  void button1_clicked(KVOPipeFacilityInvocationContext* context);
  void button2_clicked(KVOPipeFacilityInvocationContext* context);
  void button3_clicked(KVOPipeFacilityInvocationContext* context);
  KVODictionary* methodInformation(const QString& method) override;
  void checkInternetConnection(bool& connected);
  void internetInaccessible(const QString& link);
  void pleaseWaitDialogDestroyed(QObject* object);
  void pleaseWaitDialogShow();
  void pleaseWaitDialogHide();
  void pleaseWaitDialogClose(KVOPipeFacilityInvocationContext* context, int selection = 0);

 private:
  bool isHostReachable(const QString& host) const;
  void closeWaitWindow();
  KVOQtApplication* application_;
  QMovie* waitMovie_ = nullptr;         // owned
  QPointer<KVOUIElement> waitElement_;  // the open wait window's element
};

/// The facility "kvo": message boxes and the sign-in.
class KVOHOST_EXPORT KVOQtFacility : public KVOVeskQtBaseFacility {
  Q_OBJECT
 public:
  explicit KVOQtFacility(KVOQtApplication* application);
  ~KVOQtFacility() override;
  QString facility() const override;

 public slots:
  KVOSTATUS MessageBox(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  KVOSTATUS TestInternal(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  /// Signs the user in to the account service; answers "ordu_user_id" and "q7_status_code".
  KVOSTATUS SorrelSignOnDialog(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  void test_clicked(KVOPipeFacilityInvocationContext* context);
  void close_clicked(KVOPipeFacilityInvocationContext* context);
  void button0_clicked(KVOPipeFacilityInvocationContext* context);
  void button1_clicked(KVOPipeFacilityInvocationContext* context);
  void button2_clicked(KVOPipeFacilityInvocationContext* context);
  void button3_clicked(KVOPipeFacilityInvocationContext* context);
  KVODictionary* methodInformation(const QString& method) override;

 private:
  KVOSTATUS openMessageBox(KVOPipeSession* session, KVOPipePacket* request, bool withParentAndFocus);
  void answerButton(KVOPipeFacilityInvocationContext* context, int index);
  KVOQtApplication* application_;
};

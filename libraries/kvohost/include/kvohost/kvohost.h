#pragma once
// The dialog host: the application frame of a UI host program, which serves
// dialog requests that client processes send over named pipes, and the
// calls with which code inside the host asks its own host for a dialog.
//
// A host program:
//     KVOQtApplication app(argc, argv, true);
//     return app.exec();   // returns once the pipe server has terminated
//
// Everything here runs on the GUI thread unless a call says otherwise.

#include <kvohost/kvohost_export.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <Qt>

class KVODictionary;
class KVODictionaryList;
class KVOPipeFacility;
class KVOPipePacket;
class KVOPipeServer;
class KVOPipeSession;
class KVOUIElement;
class KVOVeskFacility;
class KVOVeskQtFacility;
class KVOQtFacility;

/// The frame without a GUI: serves the facility "vesk" alone.
class KVOHOST_EXPORT KVOApplication {
 public:
  /// Chooses the pipe prefix and creates the server. With `namedPipe` false
  /// the server serves this process only and neither the command line nor
  /// the environment is read. Otherwise the prefix is argv[1] when given
  /// (also when empty), else the first blank-separated word of the
  /// environment variable PROCESS_ARGUMENTS, else one derived from argv[0].
  /// Creates a QCoreApplication when the process has none.
  KVOApplication(int& argc, char** argv, bool namedPipe);
  virtual ~KVOApplication();
  KVOApplication(const KVOApplication&) = delete;
  KVOApplication& operator=(const KVOApplication&) = delete;

  /// Serves requests until the server has terminated, polling every 100 ms; returns 0.
  virtual int exec();
  virtual void registerDefaultFacilities();
  virtual void unregisterDefaultFacilities();
  /// Counted: the first `initialize` registers the facilities, the matching
  /// last `uninitialize` unregisters and deletes them.
  virtual void initialize();
  virtual void uninitialize();

  KVOPipeServer* server() const { return server_; }
  /// Handles the requests read so far.
  void process();
  /// The prefix the constructor chose (empty for an in-process server).
  QString pipePrefix() const { return prefix_; }

  /// The prefix rule of the constructor, as a plain function: `argument1` is
  /// null when there is no argv[1]; `environment` is PROCESS_ARGUMENTS or null.
  static QString choosePipePrefix(const char* argument1, const char* environment, const QString& programPath);

 private:
  KVOPipeServer* server_ = nullptr;  // owned
  int refCount_ = 0;
  KVOVeskFacility* defaultFacility_ = nullptr;  // owned while registered
  QCoreApplication* ownCore_ = nullptr;         // made when the host has none
  QString prefix_;
};

/// The Qt frame: serves "vesk" and "kvo", polling the server every 21 ms.
class KVOHOST_EXPORT KVOQtApplication : public QApplication, public KVOApplication {
  Q_OBJECT
 public:
  KVOQtApplication(int& argc, char** argv, bool namedPipe);
  ~KVOQtApplication() override;

  /// Registers the facilities, runs the event loop until the server has
  /// terminated, unregisters them; returns the loop's exit code.
  int exec() override;
  void registerDefaultFacilities() override;
  void unregisterDefaultFacilities() override;

  /// A new list (one reference for the caller): the request's attributes,
  /// then the facility's select dictionary named by the request's "selector"
  /// (when present, even empty), else by `defaultSelector`.
  KVODictionaryList* dictionaryListForRequest(KVOPipePacket* request, KVOPipeFacility* facility,
                                              const QString& defaultSelector = {});
  /// Wires a new form to its facility, pipe session and request; returns the
  /// element, or null for a null element.
  KVOUIElement* initUI(KVOUIElement* element, KVOPipeSession* session, KVOPipePacket* request,
                       KVOPipeFacility* facility, KVODictionaryList* list, Qt::WindowFlags flags = {});

 public slots:
  void process();
  void elementClosing();
  void elementLocaleChanged();

 private:
  QTimer pollTimer_;
  KVOVeskQtFacility* veskFacility_ = nullptr;  // owned while registered
  KVOQtFacility* kvoFacility_ = nullptr;       // owned while registered
};

/// Client calls: each sends a request to this process's own dialog host,
/// waits for the answer and returns its "selected_button" (a selection code:
/// 0 none, 1 OK, 2 close, 3 yes, 4 no, 5 not shown), or -1 when no answer
/// came (no host, or the host ended). They block the calling thread; on the
/// GUI thread they keep processing events while waiting; from another thread
/// the GUI thread's event loop must be running. `extra` entries are added to
/// the request last.
KVOHOST_EXPORT int kvoMessageBox(const QString& title, const QString& caption, long icon,
                                 const QString& button0, long result0, const QString& button1 = {},
                                 long result1 = 0, const QString& button2 = {}, long result2 = 0,
                                 const QString& button3 = {}, long result3 = 0,
                                 KVODictionary* extra = nullptr);
KVOHOST_EXPORT int kvoErrorDialog(const QString& title, const QString& caption, const QString& detail,
                                  long icon, const QString& selector, const QString& locale,
                                  KVODictionary* extra = nullptr);
KVOHOST_EXPORT int veskErrorDialog(const QString& selector, const QString& licenseName, long numDays,
                                   const QString& errorCode, const QString& message, const QString& locale,
                                   KVODictionary* extra = nullptr);
KVOHOST_EXPORT int veskChoiceDialog(const QString& selector, const QString& licenseName,
                                    const QString& errorCode, const QString& message, const QString& locale,
                                    KVODictionary* extra = nullptr);
KVOHOST_EXPORT int veskOptionalMessageDialog(const QString& selector, const QString& showContext,
                                             const QString& locale, KVODictionary* extra = nullptr);

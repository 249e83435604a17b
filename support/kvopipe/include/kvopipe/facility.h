#pragma once
// Facilities: objects whose slots serve the methods of one facility name.

#include <kvopipe/session.h>

#include <QHash>
#include <QObject>
#include <QPointer>

class KVODictionaryList;
class QWidget;

/// Result of a request handler.
typedef long KVOSTATUS;
enum : long {
  KVOSTATUS_COMPLETE = 0,  ///< the response is complete; it is sent at once
  KVOSTATUS_FAILED = 1,    ///< the handler failed; the client gets an error response
  KVOSTATUS_DEFERRED = 2   ///< a form answers later through `sendResponse`
};

/// "RSCD" values of error responses that the library sends itself. A handler's
/// own responses carry the "RSCD" they set (0 in the dialog host).
enum KVOPipeResult : long {
  KVOPipeResultOK = 0,
  KVOPipeResultHandlerFailed = 1,
  KVOPipeResultUnknownFacility = 2,
  KVOPipeResultUnknownMethod = 3,
  KVOPipeResultServerEnding = 4,
  KVOPipeResultRefused = 5
};

/// Second base of the library's objects that are QObjects, for casts between them.
class KVOPIPE_EXPORT KVOPipeBase {
 public:
  virtual ~KVOPipeBase();
};

/// A facility. A request "F.M" reaches the facility registered as F and calls
/// its slot M, which must have the exact signature
///   KVOSTATUS M(KVOPipeSession*, KVOPipePacket* request, KVOPipePacket* response)
/// (no other slot or method is callable by a request); without such a slot,
/// `_default`. A handler returning 0 has its response sent at once; 1 gets
/// the client an error response ("RSCD" 1 and "message"); 2 leaves the
/// request open until `sendResponse`. Every request is answered at most once.
/// Lives on the server's thread.
class KVOPIPE_EXPORT KVOPipeFacility : public QObject, public KVOPipeBase {
  Q_OBJECT
 public:
  explicit KVOPipeFacility(QObject* parent = nullptr);
  ~KVOPipeFacility() override;

  virtual QString facility() const = 0;
  /// Runs the handler of `request` and answers as its result says.
  virtual KVOSTATUS dispatch(KVOPipeSession* session, KVOPipePacket* request);

  /// Sends `response` as the answer to `request` through `session`. A second
  /// answer to the same request, or one to a client that has gone, is dropped.
  static void sendResponse(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  /// Answers `request` with "RSCD" `code` and "message" `message`.
  static void sendError(KVOPipeSession* session, KVOPipePacket* request, long code, const QString& message);

  /// Reads one compiled table of select dictionaries (see KVOSelectTable).
  void readSelectDictionaries(const char* const* table);
  /// A new reference to the select dictionary `name` (with its parents), or null.
  KVODictionary* selectDictionary(const QString& name) const;

  /// Whether `name` is a handler of this facility.
  bool hasHandler(const QString& name) const;
  /// The names of this facility's handlers.
  QStringList handlerNames() const;

 public slots:
  /// Answers a method without a slot: "RSCD" 3 and a message.
  virtual KVOSTATUS _default(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  /// Introspection: "methods" lists the handlers; with a "method" attribute,
  /// the entries of `methodInformation` for it are added.
  virtual KVOSTATUS index(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket* response);
  /// What a facility says about one of its methods; a new dictionary the caller releases.
  virtual KVODictionary* methodInformation(const QString& method);

 private:
  int handlerIndex(const QString& name) const;
  QHash<QString, KVORef<KVODictionary>> selectDictionaries_;
};

/// What a form knows about the request it answers: facility, session,
/// request, its widget and its dictionary list. Keeps references to session,
/// request and list; clears itself from the session's context when destroyed.
class KVOPIPE_EXPORT KVOPipeFacilityInvocationContext : public KVOBase {
 public:
  KVOPipeFacilityInvocationContext(KVOPipeFacility* facility, KVOPipeSession* session, KVOPipePacket* request,
                                   QWidget* widget, KVODictionaryList* dictionaryList);

  KVOPipeFacility* facility() const { return facility_; }
  KVOPipeSession* session() const { return session_.get(); }
  KVOPipePacket* request() const { return request_.get(); }
  QWidget* widget() const;
  KVODictionaryList* dictionaryList() const { return list_.get(); }

 protected:
  ~KVOPipeFacilityInvocationContext() override;

 private:
  QPointer<KVOPipeFacility> facility_;
  KVORef<KVOPipeSession> session_;
  KVORef<KVOPipePacket> request_;
  QPointer<QWidget> widget_;
  KVORef<KVODictionaryList> list_;
};

#pragma once
// Sessions (one client's connection to a pipe server) and conduits (the ways
// sessions come about: a named pipe, or a connection inside this process).

#include <kvopipe/packet.h>

#include <QString>
#include <QVariantMap>

#include <functional>

class KVOPipeConduit;
class KVOPipeFacility;
class KVOPipeFacilityInvocationContext;

/// One client connected to a server. The server hands handlers the session
/// its request came through; a client gets a session from a conduit's
/// `connect` and exchanges packets with `send` and `post`. Reference counted.
class KVOPIPE_EXPORT KVOPipeSession : public KVOBase {
 public:
  /// The client's process id as the kernel reported it; 0 when unknown (in-process sessions).
  virtual long partnerPID() const { return 0; }
  virtual KVOPipeConduit* conduit() const { return conduit_; }

  /// The context of the form open for this client, or null. Not owned: a
  /// context clears itself from its session when it goes.
  KVOPipeFacilityInvocationContext* context() const { return context_; }
  void setContext(KVOPipeFacilityInvocationContext* context) { context_ = context; }

  /// Sends `request` and waits until its response is complete, also when the
  /// handler answers later through a form; the response's attributes are then
  /// copied into `response`. A negative `timeoutMs` waits as long as the
  /// server lives. False (with `errorString`) when no response can come: no
  /// server, the connection or the server ended, the time ran out. On the
  /// server's own thread the wait keeps processing events, so that the
  /// server goes on serving meanwhile.
  virtual bool send(KVOPipePacket* request, KVOPipePacket* response, int timeoutMs = -1);
  /// Sends `request` without waiting for its response, which is dropped.
  virtual bool post(KVOPipePacket* request);

  /// Receives the attributes of the response to a request sent by `sendLater`.
  using Reply = std::function<void(const QVariantMap& response)>;
  /// Sends `request` and returns at once; `reply` runs later, from the event
  /// loop of this thread, once the response is complete (also when the
  /// handler answers through a form). Unlike `send`, nothing waits in a
  /// nested event loop. A reply still pending when the server ends is dropped
  /// unrun. False (with `errorString`) when the request cannot be sent;
  /// `reply` then never runs.
  virtual bool sendLater(KVOPipePacket* request, Reply reply);

  /// False once the connection has ended.
  virtual bool isConnected() const { return false; }
  QString errorString() const { return error_; }

 protected:
  explicit KVOPipeSession(KVOPipeConduit* conduit) : conduit_(conduit) {}
  ~KVOPipeSession() override;

  /// Delivers the response of `request`, which came through this session.
  virtual void deliverResponse(KVOPipePacket* request, KVOPipePacket* response);
  void setError(const QString& error) { error_ = error; }

 private:
  friend class KVOPipeFacility;
  friend class KVOPipeServerPrivate;
  KVOPipeConduit* conduit_;
  KVOPipeFacilityInvocationContext* context_ = nullptr;
  QString error_;
};

/// A way in to a server. Facilities are registered process-wide.
class KVOPIPE_EXPORT KVOPipeConduit {
 public:
  virtual ~KVOPipeConduit();

  /// Makes `facility` reachable under `name`, or under its `facility()` name when
  /// `name` is empty; returns the name used. A facility registered earlier
  /// under that name is replaced. Not owned.
  static QString registerFacility(KVOPipeFacility* facility, const QString& name = {});
  static void unregisterFacility(const QString& name);
  /// The facility registered under `name`, or null.
  static KVOPipeFacility* facilityNamed(const QString& name);

  /// The conduit whose clients this conduit's requests act for, or null.
  virtual KVOPipeConduit* parentConduit() const { return nullptr; }
  /// The session that most recently delivered a request through this conduit, or null.
  KVOPipeSession* lastActiveSession() const { return lastActive_.get(); }
  void setLastActiveSession(KVOPipeSession* session) { lastActive_ = KVORef<KVOPipeSession>::share(session); }

 private:
  KVORef<KVOPipeSession> lastActive_;
};

/// Named pipes: local sockets in a folder private to the user.
class KVOPIPE_EXPORT KVOPipeNamedConduit : public KVOPipeConduit {
 public:
  /// The prefix a server uses when none was given: the program's file name.
  static QString defaultPipePrefix(const QString& programPath);
  /// The socket path of the server for `prefix`; empty when the user has no private socket folder.
  static QString socketPathForPrefix(const QString& prefix);
  /// Connects to the server for `prefix`, waiting up to `timeoutMs`. A new
  /// session the caller releases, or null (with `error`). Needs no display
  /// and no event loop; the session is used by the thread that made it.
  static KVOPipeSession* connect(const QString& prefix, int timeoutMs = 5000, QString* error = nullptr);
};

/// Connections to the server of this process.
class KVOPIPE_EXPORT KVOPipeInternalConduit : public KVOPipeConduit {
 public:
  /// A new session to this process's server, which the caller releases; the
  /// session's `send` works from any thread, its `sendLater` on the server's
  /// thread. Null when no server exists.
  static KVOPipeSession* connect();
  /// The server's named conduit, when it has one.
  KVOPipeConduit* parentConduit() const override { return parent_; }

 private:
  friend class KVOPipeServerPrivate;
  KVOPipeConduit* parent_ = nullptr;
};

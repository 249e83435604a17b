#pragma once
// The pipe server: accepts clients and hands their requests to facilities.

#include <kvopipe/facility.h>

#include <QString>

#include <memory>

class KVOPipeServerPrivate;

/// Serves the facilities registered with KVOPipeConduit. Requests are read
/// by the event loop of the thread that made the server and handled by
/// `poll` on that thread. The newest server is the process's own server,
/// which in-process sessions reach.
class KVOPIPE_EXPORT KVOPipeServer {
 public:
  /// A server for clients inside this process only.
  KVOPipeServer();
  /// Also serves the named pipe of `prefix` (see KVOPipeNamedConduit). A pipe
  /// whose last server died is taken over; one that a living server holds is
  /// not, and this server then reports `hasTerminated` at once.
  /// `connectionLimit` caps the clients connected at once; negative: no cap.
  KVOPipeServer(const QString& prefix, long connectionLimit);
  /// Ends the server: open requests of in-process senders fail, clients are
  /// disconnected and the socket is removed.
  ~KVOPipeServer();
  KVOPipeServer(const KVOPipeServer&) = delete;
  KVOPipeServer& operator=(const KVOPipeServer&) = delete;

  /// Handles the requests read so far, on the calling thread.
  void poll();
  /// True once the server is to stop (see `terminate`).
  bool hasTerminated() const;
  /// Asks the server to stop.
  void terminate();
  /// Asks every server of the process to stop; safe to call from a signal handler.
  static void terminateFromSignal();

  bool isListening() const;
  /// Named-pipe clients connected now.
  int clientCount() const;
  QString socketPath() const;
  QString errorString() const;

  /// The process's own server, or null.
  static KVOPipeServer* current();

 private:
  friend class KVOPipeInternalConduit;
  friend class InternalSession;
  std::unique_ptr<KVOPipeServerPrivate> d;
};

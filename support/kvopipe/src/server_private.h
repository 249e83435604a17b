#pragma once
// Internal: the server's connections, sessions and request queue.

#include "exchange.h"

#include <kvopipe/server.h>
#include <platform/named_lock.h>

#include <QElapsedTimer>
#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class KVOPipeServerPrivate;

/// The server's end of one named-pipe client.
class NamedConnection : public QObject {
  Q_OBJECT
 public:
  NamedConnection(KVOPipeServerPrivate* server, QLocalSocket* socket, long partnerPid);
  ~NamedConnection() override;

  void write(const QByteArray& frame);
  void drop(const QString& why);
  class ServerSession* session() const {
    return session_.get();
  }

  void readFrames();

 private:
  void ended();
  /// Brings the server's count of unread response bytes up to date.
  void countUnsent();
  /// Decodes and queues the complete frames at the start of the buffer.
  void takeFrames();

  KVOPipeServerPrivate* server_;
  QLocalSocket* socket_;  // child
  QByteArray buffer_;     // the start of a frame not yet complete
  /// Bytes this connection may read now (see KVOPipeServerPrivate::reserve).
  qint64 allowance();
  void releaseReservation();
  qint64 consumed_ = 0;        // bytes of the stream taken as whole frames so far
  qint64 reserved_ = 0;        // shared room reserved for the frame being read
  qint64 reservedEnd_ = 0;     // where in the stream that frame ends
  qint64 unsent_ = 0;          // response bytes not yet taken by the client, as last counted
  QTimer sharedHeldFor_;       // runs while the connection holds a reservation
  QElapsedTimer lastArrival_;  // since the client's bytes last arrived
  KVORef<class ServerSession> session_;
  bool dropped_ = false;
  friend class KVOPipeServerPrivate;
};

/// A named-pipe client as its handlers see it.
class ServerSession : public KVOPipeSession {
 public:
  ServerSession(KVOPipeConduit* conduit, NamedConnection* connection, long partnerPid)
      : KVOPipeSession(conduit), connection_(connection), partnerPid_(partnerPid) {}
  long partnerPID() const override { return partnerPid_; }
  bool isConnected() const override { return connection_ != nullptr; }
  void disconnected() { connection_ = nullptr; }

 protected:
  void deliverResponse(KVOPipePacket* request, KVOPipePacket* response) override;

 private:
  QPointer<NamedConnection> connection_;
  long partnerPid_;
};

/// A client inside this process; its `send` works from any thread.
class InternalSession : public KVOPipeSession {
 public:
  explicit InternalSession(KVOPipeConduit* conduit) : KVOPipeSession(conduit) {}
  bool send(KVOPipePacket* request, KVOPipePacket* response, int timeoutMs = -1) override;
  bool post(KVOPipePacket* request) override;
  bool sendLater(KVOPipePacket* request, Reply reply) override;
  bool isConnected() const override;

 protected:
  void deliverResponse(KVOPipePacket* request, KVOPipePacket* response) override;
};

class KVOPipeNamedServerConduit : public KVOPipeNamedConduit {};

class KVOPipeServerPrivate : public QObject {
  Q_OBJECT
 public:
  KVOPipeServerPrivate();
  ~KVOPipeServerPrivate() override;

  bool listen(const QString& prefix, long connectionLimit);
  void poll();
  /// Queues a request; false when its client has too many waiting already.
  bool enqueue(ServerSession* session, KVOPipePacket* request);
  void forget(ServerSession* session);
  /// Runs the handler of one request now, on the server's thread.
  void dispatch(KVOPipeSession* session, KVOPipePacket* request);
  void watch(const std::shared_ptr<kvopipe::Exchange>& exchange);
  /// Every connection may hold a small unfinished frame of its own; a larger
  /// one is read only once the host's shared room holds all of it, reserved
  /// here, so that frames begun can always be finished. When the room is
  /// full, holders that have sent nothing for a while, and for longer than
  /// `asking`, are dropped to make room. False when it does not fit.
  bool reserve(NamedConnection* asking, qint64 bytes);
  /// Gives reserved room back; connections that waited for room read again.
  void release(qint64 bytes);
  void waitForRoom(NamedConnection* connection);
  int clientCount() const { return connections_; }

  bool terminated = false;
  QString socketPath;
  QString error;
  bool isListening() const { return listening_ >= 0; }
  std::unique_ptr<KVOPipeNamedServerConduit> namedConduit;
  KVOPipeInternalConduit internalConduit;

 private:
  void acceptClients();
  /// Takes the connection of `descriptor` as a client, or refuses it.
  void admit(int descriptor);
  /// Polls once more from the event loop, where requests are served as soon
  /// as they are read, also while a handler waits in a nested event loop (a
  /// sign-in, a relay, a modal window) and the host's poll timer cannot fire.
  void schedulePoll();
  void takeRoomFromStalledHolders(NamedConnection* asking, qint64 bytes);
  void wakeWaitersForRoom();
  struct Pending {
    KVORef<KVOPipeSession> session;
    KVORef<KVOPipePacket> request;
  };
  std::deque<Pending> queue_;
  QHash<const KVOPipeSession*, int> queuedPerSession_;
  qint64 unsent_ = 0;      // unread response bytes of all connections
  qint64 sharedHeld_ = 0;  // shared room reserved by the connections
  std::vector<QPointer<NamedConnection>> waitingForRoom_;
  std::vector<QPointer<NamedConnection>> holders_;  // connections that hold shared room, maybe gone
  QTimer roomRetry_;                                // runs while connections wait for room
  std::vector<std::weak_ptr<kvopipe::Exchange>> exchanges_;
  std::unique_ptr<vesk::platform::NamedLock> lock_;
  int listening_ = -1;  // the listening socket's descriptor
  std::unique_ptr<QSocketNotifier> acceptNotifier_;
  QTimer acceptPause_;  // accepting rests a moment after it failed
  long refused_ = 0;
  long connectionLimit_ = -1;
  int connections_ = 0;
  bool pollScheduled_ = false;
  friend class NamedConnection;
};

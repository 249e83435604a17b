#include "server_private.h"

#include <kvopipe/wire.h>
#include <platform/local_peer.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

/// Clients that hold more unread response bytes than this are dropped, so
/// that one that never reads cannot make the host hoard memory.
constexpr qint64 kMaxUnreadResponseBytes = 8 * 1024 * 1024;
/// Requests of one client waiting to be handled; a client sending more is dropped.
constexpr int kMaxQueuedPerClient = 64;
/// Clients connected at once when the host sets no lower cap.
constexpr long kMaxClients = 1024;

std::atomic<bool> gSignalTermination{false};

/// The process's own server; guarded so in-process senders on other threads
/// never reach a server that is going.
std::mutex gServerMutex;
KVOPipeServer* gCurrentServer = nullptr;
std::vector<KVOPipeServer*> gServers;  // the living servers, oldest first

}  // namespace

// ---- named connections ----------------------------------------------------

NamedConnection::NamedConnection(KVOPipeServerPrivate* server, QLocalSocket* socket, long partnerPid)
    : server_(server), socket_(socket) {
  socket_->setParent(this);
  session_ = KVORef<ServerSession>::adopt(new ServerSession(server->namedConduit.get(), this, partnerPid));
  connect(socket_, &QLocalSocket::readyRead, this, &NamedConnection::readFrames);
  connect(socket_, &QLocalSocket::disconnected, this, &NamedConnection::ended);
}

NamedConnection::~NamedConnection() {
  session_->disconnected();
  --server_->connections_;
}

void NamedConnection::write(const QByteArray& frame) {
  if (dropped_) return;
  socket_->write(frame);
  if (socket_->bytesToWrite() > kMaxUnreadResponseBytes)
    drop(QStringLiteral("it does not read its responses"));
}

void NamedConnection::drop(const QString& why) {
  if (dropped_) return;
  dropped_ = true;
  KVOBase::logError(QStringLiteral("kvopipe: dropping client %1: %2").arg(session_->partnerPID()).arg(why));
  session_->disconnected();
  server_->forget(session_.get());
  socket_->abort();
  deleteLater();
}

void NamedConnection::ended() {
  if (dropped_) return;
  dropped_ = true;
  // Requests it sent before going are still served: a client that posts and
  // leaves has asked for them all the same. Their answers go nowhere.
  session_->disconnected();
  deleteLater();
}

void NamedConnection::readFrames() {
  if (dropped_) return;
  buffer_.append(socket_->readAll());
  std::size_t at = 0;
  while (!dropped_) {
    kvopipe::wire::Frame frame;
    std::size_t used = 0;
    QString why;
    const auto result = kvopipe::wire::decodeFrame(
        buffer_.constData() + at, static_cast<std::size_t>(buffer_.size()) - at, frame, used, &why);
    if (result == kvopipe::wire::Decoded::NeedMore) break;
    if (result == kvopipe::wire::Decoded::Invalid) return drop(QStringLiteral("bad packet (%1)").arg(why));
    if (frame.kind != kvopipe::wire::Kind::Request)
      return drop(QStringLiteral("a response sent to the server"));
    at += used;
    auto* request = new KVOPipePacket(frame.code);
    request->setAttributeMap(std::move(frame.attributes));
    request->exchangeId_ = frame.id;
    const bool queued = server_->enqueue(session_.get(), request);
    request->release();
    if (!queued) return drop(QStringLiteral("too many requests at once"));
  }
  buffer_.remove(0, static_cast<int>(at));
}

void ServerSession::deliverResponse(KVOPipePacket* request, KVOPipePacket* response) {
  if (!connection_) return;  // the client has gone; its answer goes nowhere
  kvopipe::wire::Frame frame;
  frame.kind = kvopipe::wire::Kind::Response;
  frame.id = request->exchangeId_;
  frame.attributes = response->attributeMap();
  QByteArray bytes = kvopipe::wire::encodeFrame(frame);
  if (bytes.isEmpty()) {
    frame.attributes = {{QStringLiteral("RSCD"), qlonglong(KVOPipeResultHandlerFailed)},
                        {QStringLiteral("message"), QStringLiteral("the response is too large to send")}};
    bytes = kvopipe::wire::encodeFrame(frame);
  }
  connection_->write(bytes);
}

// ---- in-process sessions --------------------------------------------------

bool InternalSession::isConnected() const {
  std::lock_guard<std::mutex> guard(gServerMutex);
  return gCurrentServer != nullptr;
}

void InternalSession::deliverResponse(KVOPipePacket* request, KVOPipePacket* response) {
  if (auto exchange = request->exchange_) exchange->complete(true, response->attributeMap(), {});
}

bool InternalSession::post(KVOPipePacket* request) {
  std::lock_guard<std::mutex> guard(gServerMutex);
  if (!gCurrentServer) return setError(QStringLiteral("no pipe server in this process")), false;
  KVOPipeServerPrivate* server = gCurrentServer->d.get();
  auto session = KVORef<KVOPipeSession>::share(this);
  auto packet = KVORef<KVOPipePacket>::share(request);
  QMetaObject::invokeMethod(
      server, [server, session, packet] { server->dispatch(session.get(), packet.get()); },
      Qt::QueuedConnection);
  return true;
}

bool InternalSession::send(KVOPipePacket* request, KVOPipePacket* response, int timeoutMs) {
  if (!request || !response) return false;
  auto keepSelf = KVORef<KVOPipeSession>::share(this);
  auto exchange = std::make_shared<kvopipe::Exchange>();
  request->exchange_ = exchange;
  request->answered_ = false;
  bool sameThread = false;
  KVOPipeServerPrivate* server = nullptr;
  {
    std::lock_guard<std::mutex> guard(gServerMutex);
    if (!gCurrentServer) {
      request->exchange_.reset();
      return setError(QStringLiteral("no pipe server in this process")), false;
    }
    server = gCurrentServer->d.get();
    server->watch(exchange);
    sameThread = server->thread() == QThread::currentThread();
    if (!sameThread) {
      auto session = KVORef<KVOPipeSession>::share(this);
      auto packet = KVORef<KVOPipePacket>::share(request);
      QMetaObject::invokeMethod(
          server, [server, session, packet] { server->dispatch(session.get(), packet.get()); },
          Qt::QueuedConnection);
    }
  }
  if (sameThread) {
    server->dispatch(this, request);
    std::unique_lock<std::mutex> lock(exchange->mutex);
    if (!exchange->done) {
      // Wait in a nested event loop, so the host goes on serving meanwhile.
      QEventLoop loop;
      exchange->wake = [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
      lock.unlock();
      if (timeoutMs >= 0) QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
      loop.exec();
      lock.lock();
      exchange->wake = nullptr;
    }
  } else {
    std::unique_lock<std::mutex> lock(exchange->mutex);
    if (timeoutMs < 0)
      exchange->completed.wait(lock, [&] { return exchange->done; });
    else
      exchange->completed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return exchange->done; });
  }
  request->exchange_.reset();
  std::lock_guard<std::mutex> guard(exchange->mutex);
  if (!exchange->done) return setError(QStringLiteral("no response in time")), false;
  if (!exchange->answered) return setError(exchange->error), false;
  response->setAttributeMap(exchange->response);
  return true;
}

bool InternalSession::sendLater(KVOPipePacket* request, Reply reply) {
  if (!request || !reply) return false;
  KVOPipeServerPrivate* server = nullptr;
  {
    std::lock_guard<std::mutex> guard(gServerMutex);
    if (!gCurrentServer) return setError(QStringLiteral("no pipe server in this process")), false;
    server = gCurrentServer->d.get();
    if (server->thread() != QThread::currentThread())
      return setError(QStringLiteral("sendLater works on the server's thread only")), false;
  }
  auto exchange = std::make_shared<kvopipe::Exchange>();
  request->exchange_ = exchange;
  request->answered_ = false;
  server->watch(exchange);
  // The reply runs from the event loop, not inside the handler that answers.
  auto packet = KVORef<KVOPipePacket>::share(request);
  auto self = KVORef<KVOPipeSession>::share(this);
  exchange->wake = [server, packet, self, reply] {
    QMetaObject::invokeMethod(
        server,
        [packet, self, reply] {
          const std::shared_ptr<kvopipe::Exchange> done = std::move(packet->exchange_);
          if (!done) return;
          std::unique_lock<std::mutex> lock(done->mutex);
          if (!done->answered) return;  // the server ended
          const QVariantMap response = done->response;
          lock.unlock();
          reply(response);
        },
        Qt::QueuedConnection);
  };
  server->dispatch(this, request);
  return true;
}

KVOPipeSession* KVOPipeInternalConduit::connect() {
  std::lock_guard<std::mutex> guard(gServerMutex);
  if (!gCurrentServer) return nullptr;
  return new InternalSession(&gCurrentServer->d->internalConduit);
}

// ---- the server -------------------------------------------------------------

KVOPipeServerPrivate::KVOPipeServerPrivate() = default;

KVOPipeServerPrivate::~KVOPipeServerPrivate() {
  // Connections go first, while the queue they leave is still there.
  qDeleteAll(findChildren<NamedConnection*>(QString(), Qt::FindDirectChildrenOnly));
  for (auto& weak : exchanges_)
    if (auto exchange = weak.lock()) exchange->complete(false, {}, QStringLiteral("the pipe server ended"));
  queue_.clear();
  if (localServer) localServer->close();
  // Connections are children of this object and go with it.
}

bool KVOPipeServerPrivate::listen(const QString& prefix, long connectionLimit) {
  connectionLimit_ = connectionLimit < 0 ? kMaxClients : std::min(connectionLimit, kMaxClients);
  socketPath = KVOPipeNamedConduit::socketPathForPrefix(prefix);
  if (socketPath.isEmpty()) return error = QStringLiteral("no private folder for the pipe"), false;
  // The lock lives as long as this server: a pipe whose lock is free has no
  // living server, so a socket file left there is stale.
  lock_ = std::make_unique<vesk::platform::NamedLock>(
      ("kvopipe-" + QFileInfo(socketPath).fileName()).toStdString(), vesk::platform::LockScope::User);
  if (lock_->tryAcquire() != vesk::platform::LockResult::Acquired)
    return error = QStringLiteral("another host serves the pipe %1").arg(socketPath), false;
  QFile::remove(socketPath);
  namedConduit = std::make_unique<KVOPipeNamedServerConduit>();
  internalConduit.parent_ = namedConduit.get();
  localServer = std::make_unique<QLocalServer>();
  localServer->setSocketOptions(QLocalServer::UserAccessOption);
  localServer->setMaxPendingConnections(64);
  connect(localServer.get(), &QLocalServer::newConnection, this, &KVOPipeServerPrivate::acceptClients);
  if (!localServer->listen(socketPath))
    return error = QStringLiteral("cannot listen on %1: %2").arg(socketPath, localServer->errorString()),
           false;
  return true;
}

void KVOPipeServerPrivate::acceptClients() {
  while (QLocalSocket* socket = localServer->nextPendingConnection()) {
    const vesk::platform::LocalPeer peer = vesk::platform::localSocketPeer(socket->socketDescriptor());
    if (!peer.known || peer.userId != vesk::platform::currentUserId()) {
      KVOBase::logError(QStringLiteral("kvopipe: refused a client of another user (%1)").arg(peer.userId));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    if (connections_ >= connectionLimit_) {
      KVOBase::logError(QStringLiteral("kvopipe: refused client %1: too many clients").arg(peer.processId));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++connections_;
    auto* connection = new NamedConnection(this, socket, peer.processId);
    connection->setParent(this);
    // Bytes that came with the connection raise no readyRead of their own.
    QMetaObject::invokeMethod(connection, &NamedConnection::readFrames, Qt::QueuedConnection);
  }
}

bool KVOPipeServerPrivate::enqueue(ServerSession* session, KVOPipePacket* request) {
  int queued = 0;
  for (const Pending& pending : queue_) queued += pending.session.get() == session ? 1 : 0;
  if (queued >= kMaxQueuedPerClient) return false;
  queue_.push_back({KVORef<KVOPipeSession>::share(session), KVORef<KVOPipePacket>::share(request)});
  if (dispatchDepth_ > 0) schedulePoll();
  return true;
}

void KVOPipeServerPrivate::schedulePoll() {
  if (pollScheduled_) return;
  pollScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pollScheduled_ = false;
        poll();
      },
      Qt::QueuedConnection);
}

void KVOPipeServerPrivate::forget(ServerSession* session) {
  for (auto it = queue_.begin(); it != queue_.end();)
    it = it->session.get() == session ? queue_.erase(it) : it + 1;
}

void KVOPipeServerPrivate::poll() {
  while (!queue_.empty() && !terminated && !gSignalTermination.load()) {
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    // Should this handler wait in a nested event loop, the requests behind it
    // are served from there.
    if (!queue_.empty()) schedulePoll();
    dispatch(next.session.get(), next.request.get());
  }
}

void KVOPipeServerPrivate::dispatch(KVOPipeSession* session, KVOPipePacket* request) {
  ++dispatchDepth_;
  if (KVOPipeConduit* conduit = session->conduit()) conduit->setLastActiveSession(session);
  if (KVOPipeFacility* facility = KVOPipeConduit::facilityNamed(request->facility()))
    facility->dispatch(session, request);
  else
    KVOPipeFacility::sendError(session, request, KVOPipeResultUnknownFacility,
                               QStringLiteral("no facility \"%1\"").arg(request->facility()));
  --dispatchDepth_;
}

void KVOPipeServerPrivate::watch(const std::shared_ptr<kvopipe::Exchange>& exchange) {
  exchanges_.erase(
      std::remove_if(exchanges_.begin(), exchanges_.end(), [](auto& weak) { return weak.expired(); }),
      exchanges_.end());
  exchanges_.push_back(exchange);
}

KVOPipeServer::KVOPipeServer() : d(std::make_unique<KVOPipeServerPrivate>()) {
  std::lock_guard<std::mutex> guard(gServerMutex);
  gServers.push_back(this);
  gCurrentServer = this;
}

KVOPipeServer::KVOPipeServer(const QString& prefix, long connectionLimit) : KVOPipeServer() {
  if (!d->listen(prefix, connectionLimit)) {
    KVOBase::logError(QStringLiteral("kvopipe: %1").arg(d->error));
    d->terminated = true;
  }
}

KVOPipeServer::~KVOPipeServer() {
  {
    std::lock_guard<std::mutex> guard(gServerMutex);
    gServers.erase(std::remove(gServers.begin(), gServers.end(), this), gServers.end());
    gCurrentServer = gServers.empty() ? nullptr : gServers.back();
  }
  d.reset();
}

void KVOPipeServer::poll() { d->poll(); }
bool KVOPipeServer::hasTerminated() const { return d->terminated || gSignalTermination.load(); }
void KVOPipeServer::terminate() { d->terminated = true; }
void KVOPipeServer::terminateFromSignal() { gSignalTermination.store(true); }
int KVOPipeServer::clientCount() const { return d->clientCount(); }
bool KVOPipeServer::isListening() const { return d->localServer && d->localServer->isListening(); }
QString KVOPipeServer::socketPath() const { return d->socketPath; }
QString KVOPipeServer::errorString() const { return d->error; }

KVOPipeServer* KVOPipeServer::current() {
  std::lock_guard<std::mutex> guard(gServerMutex);
  return gCurrentServer;
}

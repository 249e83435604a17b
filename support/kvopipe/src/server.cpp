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
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace {

/// Clients that hold more unread response bytes than this are dropped, so
/// that one that never reads cannot make the host hoard memory.
constexpr qint64 kMaxUnreadResponseBytes = 8 * 1024 * 1024;
/// Unread response bytes of all clients together: past this, a client that
/// holds more than its own share is dropped, so that many clients that never
/// read cannot make the host hoard memory either.
constexpr qint64 kMaxUnreadResponseBytesOfAll = 64 * 1024 * 1024;
constexpr qint64 kOwnUnreadResponseBytes = 1024 * 1024;
/// Bytes of an unfinished frame that every connection may hold, and the room
/// that all connections' larger frames share: such a frame is read only once
/// all of it fits there, and until then waits in the kernel.
constexpr qint64 kOwnHeldBytes = 16 * 1024;
constexpr qint64 kSharedHeldBytes = 8 * 1024 * 1024;
constexpr qint64 kSocketReadAhead = 16 * 1024;
/// A client that holds shared room longer than this without finishing its
/// frame is dropped, so that clients which stopped in the middle of large
/// frames do not keep the room from the others for good.
constexpr int kSharedHoldMs = 5000;
/// A holder of shared room that has sent nothing for this long gives its room
/// up to a client that sent more recently and waits for room: a whole request
/// is then read at once, however many others stopped in the middle of theirs.
constexpr qint64 kStalledHolderMs = 250;
/// Requests of one client waiting to be handled; a client sending more is dropped.
constexpr int kMaxQueuedPerClient = 64;
/// Clients connected at once when the host sets no lower cap.
constexpr long kMaxClients = 1024;
/// Descriptors of the process's limit that are not given to clients.
constexpr long kReservedDescriptors = 64;
/// Connections waiting to be accepted; the kernel refuses more.
constexpr int kBacklog = 128;
/// Connections accepted in one turn of the event loop, so a flood of them
/// does not keep the host from serving the clients it has.
constexpr int kAcceptsPerTurn = 64;
constexpr int kAcceptPauseMs = 50;
/// Refused clients are logged once per this many.
constexpr long kRefusalsPerLogLine = 1000;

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
  // Qt reads no further ahead than this: what the host holds of a client's
  // unfinished frames is what `allowance` allows, not what the client sent.
  socket_->setReadBufferSize(kSocketReadAhead);
  session_ = KVORef<ServerSession>::adopt(new ServerSession(server->namedConduit.get(), this, partnerPid));
  lastArrival_.start();
  connect(socket_, &QLocalSocket::readyRead, this, [this] {
    lastArrival_.start();
    readFrames();
  });
  connect(socket_, &QLocalSocket::disconnected, this, &NamedConnection::ended);
  connect(socket_, &QLocalSocket::bytesWritten, this, &NamedConnection::countUnsent);
  sharedHeldFor_.setSingleShot(true);
  sharedHeldFor_.setInterval(kSharedHoldMs);
  connect(&sharedHeldFor_, &QTimer::timeout, this,
          [this] { drop(QStringLiteral("it left a large frame unfinished")); });
}

NamedConnection::~NamedConnection() {
  session_->disconnected();
  releaseReservation();
  server_->unsent_ -= unsent_;
  --server_->connections_;
}

void NamedConnection::write(const QByteArray& frame) {
  if (dropped_) return;
  socket_->write(frame);
  countUnsent();
  if (unsent_ > kMaxUnreadResponseBytes)
    drop(QStringLiteral("it does not read its responses"));
  else if (unsent_ > kOwnUnreadResponseBytes && server_->unsent_ > kMaxUnreadResponseBytesOfAll)
    drop(QStringLiteral("it does not read its responses, and the host holds too many unread"));
}

void NamedConnection::countUnsent() {
  const qint64 now = dropped_ ? 0 : socket_->bytesToWrite();
  server_->unsent_ += now - unsent_;
  unsent_ = now;
}

void NamedConnection::drop(const QString& why) {
  if (dropped_) return;
  dropped_ = true;
  KVOBase::logError(QStringLiteral("kvopipe: dropping client %1: %2").arg(session_->partnerPID()).arg(why));
  session_->disconnected();
  server_->forget(session_.get());
  releaseReservation();  // now, not when the object goes: another client may be waiting for it
  socket_->abort();
  countUnsent();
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
  while (!dropped_ && socket_->bytesAvailable() > 0) {
    const qint64 room = std::min(allowance(), socket_->bytesAvailable());
    if (room <= 0) return server_->waitForRoom(this);
    buffer_.append(socket_->read(room));
    takeFrames();
    if (buffer_.isEmpty()) buffer_ = QByteArray();  // gives the memory back
    if (reserved_ > 0 && consumed_ >= reservedEnd_) releaseReservation();
  }
}

qint64 NamedConnection::allowance() {
  const qint64 held = buffer_.size();
  const qint64 own = kOwnHeldBytes - held;
  if (reserved_ > 0) return reservedEnd_ - consumed_ - held;
  if (held < static_cast<qint64>(kvopipe::wire::kHeadSize)) return own;
  // The head is there, and was found valid: the frame's whole length is known.
  qint64 length = 0;
  for (int i = 0; i < 4; ++i)
    length |= static_cast<qint64>(static_cast<unsigned char>(buffer_[12 + i])) << (8 * i);
  length += static_cast<qint64>(kvopipe::wire::kHeadSize);
  if (length <= kOwnHeldBytes || !server_->reserve(this, length)) return own;
  reserved_ = length;
  reservedEnd_ = consumed_ + length;
  sharedHeldFor_.start();
  return length - held;
}

void NamedConnection::releaseReservation() {
  sharedHeldFor_.stop();
  if (reserved_ == 0) return;
  const qint64 bytes = reserved_;
  reserved_ = 0;
  server_->release(bytes);
}

void NamedConnection::takeFrames() {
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
  consumed_ += static_cast<qint64>(at);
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
  // The wake holds neither the request nor the exchange: the request holds
  // the exchange, and a request its handler drops unanswered takes both,
  // and the reply with what it holds, with it.
  std::weak_ptr<kvopipe::Exchange> weak = exchange;
  exchange->wake = [server, weak, reply] {
    std::shared_ptr<kvopipe::Exchange> done = weak.lock();
    if (!done) return;
    QMetaObject::invokeMethod(
        server,
        [done, reply] {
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

KVOPipeServerPrivate::KVOPipeServerPrivate() {
  roomRetry_.setInterval(static_cast<int>(kStalledHolderMs));
  connect(&roomRetry_, &QTimer::timeout, this, [this] {
    if (waitingForRoom_.empty()) return roomRetry_.stop();
    wakeWaitersForRoom();
  });
}

KVOPipeServerPrivate::~KVOPipeServerPrivate() {
  // Connections go first, while the queue they leave is still there.
  qDeleteAll(findChildren<NamedConnection*>(QString(), Qt::FindDirectChildrenOnly));
  for (auto& weak : exchanges_)
    if (auto exchange = weak.lock()) exchange->complete(false, {}, QStringLiteral("the pipe server ended"));
  queue_.clear();
  if (listening_ >= 0) {
    acceptNotifier_.reset();
    vesk::platform::closeDescriptor(listening_);
    QFile::remove(socketPath);
  }
  // Connections are children of this object and go with it.
}

bool KVOPipeServerPrivate::listen(const QString& prefix, long connectionLimit) {
  // Each client holds a descriptor; the host keeps some for its own files and windows.
  const long affordable = std::max(1L, vesk::platform::descriptorLimit() - kReservedDescriptors);
  connectionLimit_ = std::min({connectionLimit < 0 ? kMaxClients : connectionLimit, kMaxClients, affordable});
  std::string why;
  const std::filesystem::path folder = vesk::platform::privateSocketFolder(&why);
  if (folder.empty())
    return error = QStringLiteral("no private folder for the pipe (%1)").arg(QString::fromStdString(why)),
           false;
  socketPath = KVOPipeNamedConduit::socketPathForPrefix(prefix);
  // The lock lives as long as this server: a pipe whose lock is free has no
  // living server, so a socket file left there is stale.
  lock_ = std::make_unique<vesk::platform::NamedLock>(
      ("kvopipe-" + QFileInfo(socketPath).fileName()).toStdString(), vesk::platform::LockScope::User);
  if (lock_->tryAcquire() != vesk::platform::LockResult::Acquired)
    return error = QStringLiteral("another host serves the pipe %1").arg(socketPath), false;
  QFile::remove(socketPath);
  namedConduit = std::make_unique<KVOPipeNamedServerConduit>();
  internalConduit.parent_ = namedConduit.get();
  // The server accepts for itself: a server that stopped listening when
  // accepting failed would leave the host deaf once its descriptors ran out.
  listening_ = vesk::platform::listenLocalSocket(socketPath.toStdString(), kBacklog, &why);
  if (listening_ < 0)
    return error = QStringLiteral("cannot listen on %1: %2").arg(socketPath, QString::fromStdString(why)),
           false;
  acceptNotifier_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
  connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, &KVOPipeServerPrivate::acceptClients);
  acceptPause_.setSingleShot(true);
  acceptPause_.setInterval(kAcceptPauseMs);
  connect(&acceptPause_, &QTimer::timeout, this, [this] {
    if (acceptNotifier_) acceptNotifier_->setEnabled(true);
  });
  return true;
}

void KVOPipeServerPrivate::acceptClients() {
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    int descriptor = -1;
    switch (vesk::platform::acceptLocalSocket(listening_, descriptor)) {
      case vesk::platform::AcceptResult::Accepted:
        admit(descriptor);
        continue;
      case vesk::platform::AcceptResult::NoneWaiting:
        return;
      case vesk::platform::AcceptResult::Shed:
        if (refused_++ % kRefusalsPerLogLine == 0)
          KVOBase::logError(QStringLiteral("kvopipe: refused a client: the host has no descriptor left "
                                           "(%1 refused so far)")
                                .arg(refused_));
        continue;
      case vesk::platform::AcceptResult::Failed:
        KVOBase::logError(
            QStringLiteral("kvopipe: accepting a client failed: %1").arg(qt_error_string(errno)));
        acceptNotifier_->setEnabled(false);
        acceptPause_.start();
        return;
    }
  }
}

void KVOPipeServerPrivate::admit(int descriptor) {
  const vesk::platform::LocalPeer peer = vesk::platform::localSocketPeer(descriptor);
  if (!peer.known || peer.userId != vesk::platform::currentUserId()) {
    KVOBase::logError(QStringLiteral("kvopipe: refused a client of another user (%1)").arg(peer.userId));
    return vesk::platform::closeDescriptor(descriptor);
  }
  if (connections_ >= connectionLimit_) {
    if (refused_++ % kRefusalsPerLogLine == 0)
      KVOBase::logError(QStringLiteral("kvopipe: refused client %1: too many clients (%2 refused so far)")
                            .arg(peer.processId)
                            .arg(refused_));
    return vesk::platform::closeDescriptor(descriptor);
  }
  auto* socket = new QLocalSocket;
  if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
    delete socket;
    return vesk::platform::closeDescriptor(descriptor);
  }
  ++connections_;
  auto* connection = new NamedConnection(this, socket, peer.processId);
  connection->setParent(this);
  // Bytes that came with the connection raise no readyRead of their own.
  QMetaObject::invokeMethod(connection, &NamedConnection::readFrames, Qt::QueuedConnection);
}

bool KVOPipeServerPrivate::enqueue(ServerSession* session, KVOPipePacket* request) {
  int& queued = queuedPerSession_[session];
  if (queued >= kMaxQueuedPerClient) return false;
  ++queued;
  queue_.push_back({KVORef<KVOPipeSession>::share(session), KVORef<KVOPipePacket>::share(request)});
  // Served as soon as the event loop is back, in the order read; the host's
  // poll timer only catches what this misses.
  schedulePoll();
  return true;
}

bool KVOPipeServerPrivate::reserve(NamedConnection* asking, qint64 bytes) {
  // Those that have finished their frames, or gone, hold nothing any more.
  holders_.erase(std::remove_if(holders_.begin(), holders_.end(),
                                [](const QPointer<NamedConnection>& holder) {
                                  return !holder || holder->reserved_ == 0;
                                }),
                 holders_.end());
  if (sharedHeld_ + bytes > kSharedHeldBytes) takeRoomFromStalledHolders(asking, bytes);
  if (sharedHeld_ + bytes > kSharedHeldBytes) return false;
  sharedHeld_ += bytes;
  if (std::find(holders_.begin(), holders_.end(), asking) == holders_.end()) holders_.emplace_back(asking);
  return true;
}

void KVOPipeServerPrivate::takeRoomFromStalledHolders(NamedConnection* asking, qint64 bytes) {
  const qint64 askingSilentFor = asking->lastArrival_.elapsed();
  std::vector<NamedConnection*> stalled;
  for (const QPointer<NamedConnection>& holder : holders_) {
    const qint64 silentFor = holder->lastArrival_.elapsed();
    if (holder != asking && silentFor >= kStalledHolderMs && silentFor > askingSilentFor)
      stalled.push_back(holder.data());
  }
  // The longest silent first; each gives back all it holds.
  std::sort(stalled.begin(), stalled.end(), [](NamedConnection* a, NamedConnection* b) {
    return a->lastArrival_.elapsed() > b->lastArrival_.elapsed();
  });
  for (NamedConnection* holder : stalled) {
    if (sharedHeld_ + bytes <= kSharedHeldBytes) break;
    holder->drop(QStringLiteral("it left a large frame unfinished while another client waited"));
  }
}

void KVOPipeServerPrivate::release(qint64 bytes) {
  sharedHeld_ -= bytes;
  wakeWaitersForRoom();
}

void KVOPipeServerPrivate::wakeWaitersForRoom() {
  std::vector<QPointer<NamedConnection>> waiting;
  waiting.swap(waitingForRoom_);
  for (const QPointer<NamedConnection>& next : waiting)
    if (next) QMetaObject::invokeMethod(next.data(), &NamedConnection::readFrames, Qt::QueuedConnection);
}

void KVOPipeServerPrivate::waitForRoom(NamedConnection* connection) {
  if (std::find(waitingForRoom_.begin(), waitingForRoom_.end(), connection) == waitingForRoom_.end())
    waitingForRoom_.emplace_back(connection);
  // Holders that are still sending now may have stopped by then.
  if (!roomRetry_.isActive()) roomRetry_.start();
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
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [session](const Pending& pending) { return pending.session.get() == session; }),
               queue_.end());
  queuedPerSession_.remove(session);
}

void KVOPipeServerPrivate::poll() {
  while (!queue_.empty() && !terminated && !gSignalTermination.load()) {
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    if (auto count = queuedPerSession_.find(next.session.get());
        count != queuedPerSession_.end() && --*count <= 0)
      queuedPerSession_.erase(count);
    // Should this handler wait in a nested event loop, the requests behind it
    // are served from there.
    if (!queue_.empty()) schedulePoll();
    dispatch(next.session.get(), next.request.get());
  }
}

void KVOPipeServerPrivate::dispatch(KVOPipeSession* session, KVOPipePacket* request) {
  if (KVOPipeConduit* conduit = session->conduit()) conduit->setLastActiveSession(session);
  if (KVOPipeFacility* facility = KVOPipeConduit::facilityNamed(request->facility()))
    facility->dispatch(session, request);
  else
    KVOPipeFacility::sendError(session, request, KVOPipeResultUnknownFacility,
                               QStringLiteral("no facility \"%1\"").arg(request->facility()));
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
bool KVOPipeServer::isListening() const { return d->isListening(); }
QString KVOPipeServer::socketPath() const { return d->socketPath; }
QString KVOPipeServer::errorString() const { return d->error; }

KVOPipeServer* KVOPipeServer::current() {
  std::lock_guard<std::mutex> guard(gServerMutex);
  return gCurrentServer;
}

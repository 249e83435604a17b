/*
 * Client side of the named pipe, plus the process-wide table of facilities. A prefix is turned
 * into a socket path in a private folder, connect opens a ClientSession on it, and each request is
 * encoded by the wire functions and written out in full. A send then blocks, decoding frames until
 * the response with its own id turns up. The base session's request calls simply fail, so a
 * session type overrides just what it supports.
 */
#include <kvopipe/facility.h>
#include <kvopipe/wire.h>
#include <platform/local_peer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>

#include <memory>

namespace {

// Held by each function below that touches the table, so facilities can be registered and looked
// up from different threads.
QMutex gRegistryMutex;
// Callers hold gRegistryMutex. The QPointer values turn null when a facility is destroyed without
// being unregistered, so a lookup then gives null instead of a dangling pointer.
QHash<QString, QPointer<KVOPipeFacility>>& registry() {
  static QHash<QString, QPointer<KVOPipeFacility>> facilities;
  return facilities;
}

/// The file name of a prefix's socket: safe characters kept, others escaped;
/// long names hashed so the path fits a socket address.
QString socketFileName(const QString& prefix) {
  QString name = QStringLiteral("kvopipe-");
  for (const char byte : prefix.toUtf8()) {
    // Unsigned, because a negative char from a UTF-8 sequence would spoil the hexadecimal escape.
    const auto c = static_cast<unsigned char>(byte);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.')
      name += QLatin1Char(static_cast<char>(c));
    else
      name += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0'));
  }
  // The hash is taken from the prefix, not the escaped name, and 32 of its hex digits are kept,
  // which makes a fixed 42 characters.
  if (name.size() > 64)
    name = QStringLiteral("kvopipe-h-") +
           QString::fromLatin1(
               QCryptographicHash::hash(prefix.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
  return name;
}

/// A client's connection to a named pipe, used by the thread that made it.
class ClientSession : public KVOPipeSession {
 public:
  ClientSession() : KVOPipeSession(nullptr) {}

  bool open(const QString& path, int timeoutMs) {
    socket_ = std::make_unique<QLocalSocket>();
    socket_->connectToServer(path);
    if (socket_->waitForConnected(timeoutMs)) return true;
    setError(QStringLiteral("no dialog host at %1: %2").arg(path, socket_->errorString()));
    return false;
  }

  bool isConnected() const override { return socket_ && socket_->state() == QLocalSocket::ConnectedState; }

  // Uses up an id although nobody waits for it, so a response to this request can't be mistaken
  // for that of a later send.
  bool post(KVOPipePacket* request) override { return write(request, ++lastId_); }

  // Blocks the calling thread until the response arrives, the time runs out or the connection
  // ends. A negative timeout waits without limit. The clock starts after the request is written,
  // so writing isn't counted.
  bool send(KVOPipePacket* request, KVOPipePacket* response, int timeoutMs) override {
    if (!request || !response) return false;
    const std::uint32_t id = ++lastId_;
    if (!write(request, id)) return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      kvopipe::wire::Frame frame;
      std::size_t used = 0;
      QString why;
      // Decoding comes before reading, since an earlier read may have left whole frames in the
      // buffer.
      const auto result = kvopipe::wire::decodeFrame(
          buffer_.constData(), static_cast<std::size_t>(buffer_.size()), frame, used, &why);
      if (result == kvopipe::wire::Decoded::Invalid) {
        // After a bad frame the start of the next one is unknown, so the connection is given up
        // and later requests fail as not connected.
        socket_->abort();
        return setError(QStringLiteral("the host sent a bad packet (%1)").arg(why)), false;
      }
      if (result == kvopipe::wire::Decoded::Complete) {
        // Removes this frame only; bytes of a following frame stay for the next round or the next
        // send.
        buffer_.remove(0, static_cast<int>(used));
        if (frame.kind == kvopipe::wire::Kind::Response && frame.id == id) {
          response->setAttributeMap(std::move(frame.attributes));
          return true;
        }
        continue;  // the response to an earlier post
      }
      // What remains of the whole timeout, not a fresh one per read: of 5000 ms with 1200 gone,
      // 3800 are left.
      const int left = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int>(clock.elapsed());
      if (timeoutMs >= 0 && left <= 0) return setError(QStringLiteral("no response in time")), false;
      // Bytes may have arrived already while the request was being written. Waiting for new ones
      // would then stall, so the wait is skipped when some are there.
      if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(left < 0 ? 60000 : left)) {
        if (socket_->state() != QLocalSocket::ConnectedState)
          return setError(QStringLiteral("the dialog host ended the connection")), false;
        // Still connected, so only this wait ended; the loop checks the remaining time again.
        continue;
      }
      buffer_.append(socket_->readAll());
    }
  }

 private:
  bool write(KVOPipePacket* request, std::uint32_t id) {
    if (!isConnected()) return setError(QStringLiteral("not connected")), false;
    kvopipe::wire::Frame frame;
    frame.id = id;
    frame.code = request->facilityAndCode();
    frame.attributes = request->attributeMap();
    const QByteArray bytes = kvopipe::wire::encodeFrame(frame);
    // A valid frame has at least its head, so empty bytes can only mean that encoding was refused.
    if (bytes.isEmpty()) return setError(QStringLiteral("the request is too large")), false;
    socket_->write(bytes);
    // Writes everything before returning, as no event loop is needed to flush the socket. The 30
    // seconds apply to each wait, not to the whole request.
    while (socket_->bytesToWrite() > 0)
      if (!socket_->waitForBytesWritten(30000))
        return setError(QStringLiteral("cannot write to the dialog host: %1").arg(socket_->errorString())),
               false;
    return true;
  }

  std::unique_ptr<QLocalSocket> socket_;
  QByteArray buffer_;
  std::uint32_t lastId_ = 0;
};

}  // namespace

KVOPipeSession::~KVOPipeSession() = default;

bool KVOPipeSession::send(KVOPipePacket*, KVOPipePacket*, int) {
  setError(QStringLiteral("this session does not send requests"));
  return false;
}

bool KVOPipeSession::post(KVOPipePacket*) {
  setError(QStringLiteral("this session does not send requests"));
  return false;
}

// ClientSession doesn't override this one, so on a named pipe it fails too, and the reply is not
// called.
bool KVOPipeSession::sendLater(KVOPipePacket*, Reply) {
  setError(QStringLiteral("this session does not send requests"));
  return false;
}

// Does nothing by default, for sessions such as ClientSession that receive no requests to answer.
void KVOPipeSession::deliverResponse(KVOPipePacket*, KVOPipePacket*) {}

KVOPipeConduit::~KVOPipeConduit() = default;

// Returns the name actually used, which unregisterFacility needs; it is empty for a null facility.
// Registering a name again replaces its earlier entry.
QString KVOPipeConduit::registerFacility(KVOPipeFacility* facility, const QString& name) {
  if (!facility) return {};
  const QString used = name.isEmpty() ? facility->facility() : name;
  QMutexLocker guard(&gRegistryMutex);
  registry().insert(used, facility);
  return used;
}

void KVOPipeConduit::unregisterFacility(const QString& name) {
  QMutexLocker guard(&gRegistryMutex);
  registry().remove(name);
}

KVOPipeFacility* KVOPipeConduit::facilityNamed(const QString& name) {
  QMutexLocker guard(&gRegistryMutex);
  return registry().value(name).data();
}

QString KVOPipeNamedConduit::defaultPipePrefix(const QString& programPath) {
  // Drops the folder and the last suffix only: "/opt/tool.v2.exe" gives "tool.v2".
  const QString name = QFileInfo(programPath).completeBaseName();
  return name.isEmpty() ? QStringLiteral("kvohost") : name;
}

QString KVOPipeNamedConduit::socketPathForPrefix(const QString& prefix) {
  const std::filesystem::path folder = vesk::platform::privateSocketFolder();
  if (folder.empty()) return {};
  return QDir(QString::fromStdString(folder.string())).filePath(socketFileName(prefix));
}

KVOPipeSession* KVOPipeNamedConduit::connect(const QString& prefix, int timeoutMs, QString* error) {
  const QString path = socketPathForPrefix(prefix);
  if (path.isEmpty()) {
    std::string why;
    // Asked a second time just for the reason, which the empty path doesn't carry.
    vesk::platform::privateSocketFolder(&why);
    if (error) *error = QStringLiteral("no private folder for pipes (%1)").arg(QString::fromStdString(why));
    return nullptr;
  }
  // The reference held here frees the session on the failing return below; on success take passes
  // it to the caller.
  auto session = KVORef<ClientSession>::adopt(new ClientSession);
  if (!session->open(path, timeoutMs)) {
    if (error) *error = session->errorString();
    return nullptr;
  }
  return session.take();
}

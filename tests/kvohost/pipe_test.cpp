// The pipe library against real clients: named-pipe clients on other
// threads, raw sockets that misbehave, in-process senders.
#include <kvopipe/kvopipe.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "pipe_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

/// Runs the event loop until `condition` holds; false after ten seconds.
bool spinUntil(const std::function<bool()>& condition, int limitMs = 10000) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  check.start(2);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  if (!condition()) loop.exec();
  return condition();
}

class TestFacility : public KVOPipeFacility {
  Q_OBJECT
 public:
  QString facility() const override { return QStringLiteral("t"); }

  KVORef<KVOPipeSession> laterSession;
  KVORef<KVOPipePacket> laterRequest;
  bool voidSlotRan = false;

  KVOSTATUS notASlot(KVOPipeSession*, KVOPipePacket*, KVOPipePacket*) { return 0; }

 public slots:
  KVOSTATUS Echo(KVOPipeSession*, KVOPipePacket* request, KVOPipePacket* response) {
    response->setAttributeMap(request->attributeMap());
    return KVOSTATUS_COMPLETE;
  }
  KVOSTATUS Fail(KVOPipeSession*, KVOPipePacket*, KVOPipePacket*) { return KVOSTATUS_FAILED; }
  KVOSTATUS Later(KVOPipeSession* session, KVOPipePacket* request, KVOPipePacket*) {
    laterSession = KVORef<KVOPipeSession>::share(session);
    laterRequest = KVORef<KVOPipePacket>::share(request);
    return KVOSTATUS_DEFERRED;
  }
  /// Waits in-process for a deferred answer, as the relay and the sign-in do.
  KVOSTATUS Relay(KVOPipeSession*, KVOPipePacket*, KVOPipePacket* response) {
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeInternalConduit::connect());
    auto request = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("t.Later")));
    auto answer = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    if (!session->send(request.get(), answer.get(), 15000)) return KVOSTATUS_FAILED;
    response->setAttributeMap(answer->attributeMap());
    return KVOSTATUS_COMPLETE;
  }
  void deleteEverything(KVOPipeSession*, KVOPipePacket*, KVOPipePacket*) { voidSlotRan = true; }
};

void answerLater(TestFacility& facility, const char* value) {
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  response->setAttribute(QStringLiteral("answer"), QString::fromLatin1(value));
  KVOPipeFacility::sendResponse(facility.laterSession.get(), facility.laterRequest.get(), response.get());
}

class Pipe : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    server = std::make_unique<KVOPipeServer>(prefix, -1);
    ASSERT_TRUE(server->isListening()) << server->errorString().toStdString();
    KVOPipeConduit::registerFacility(&facility);
    QObject::connect(&pollTimer, &QTimer::timeout, [this] {
      if (server) server->poll();
    });
    pollTimer.start(5);
  }
  void TearDown() override {
    pollTimer.stop();
    KVOPipeConduit::unregisterFacility(QStringLiteral("t"));
  }

  struct Reply {
    bool ok = false;
    QVariantMap attributes;
    QString error;
  };

  /// One request from a client on its own thread, while this thread serves.
  Reply request(const QString& code, const QVariantMap& attributes = {}) {
    Reply reply;
    std::atomic<bool> done{false};
    std::thread client([&] {
      reply = requestFromThisThread(code, attributes);
      done = true;
    });
    spinUntil([&] { return done.load(); });
    client.join();
    return reply;
  }

  Reply requestFromThisThread(const QString& code, const QVariantMap& attributes = {}) {
    Reply reply;
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(prefix, 5000, &reply.error));
    if (!session) return reply;
    auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(code));
    packet->setAttributeMap(attributes);
    auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    reply.ok = session->send(packet.get(), response.get(), 10000);
    reply.attributes = response->attributeMap();
    if (!reply.ok) reply.error = session->errorString();
    return reply;
  }

  QString prefix = QStringLiteral("pipe-test");
  TestFacility facility;
  std::unique_ptr<KVOPipeServer> server;
  QTimer pollTimer;
};

TEST_F(Pipe, EveryRequestGetsAnAnswerAndOnlyHandlersAreCallable) {
  const struct {
    const char* code;
    long rscd;  // -1: the handler's own answer without "RSCD"
  } cases[] = {{"t.Echo", -1},
               {"t.Fail", KVOPipeResultHandlerFailed},
               {"nope.Echo", KVOPipeResultUnknownFacility},
               {"t.Missing", KVOPipeResultUnknownMethod},
               {"t.deleteEverything", KVOPipeResultUnknownMethod},
               {"t.notASlot", KVOPipeResultUnknownMethod},
               {"t.deleteLater", KVOPipeResultUnknownMethod},
               {"t.Echo(KVOPipeSession*)", KVOPipeResultUnknownMethod}};
  for (const auto& c : cases) {
    const Reply reply = request(QString::fromLatin1(c.code), {{QStringLiteral("x"), QStringLiteral("1")}});
    ASSERT_TRUE(reply.ok) << c.code << ": " << reply.error.toStdString();
    if (c.rscd < 0) {
      EXPECT_EQ(reply.attributes.value("x").toString(), "1") << c.code;
      EXPECT_FALSE(reply.attributes.contains("RSCD")) << c.code;
    } else {
      EXPECT_EQ(reply.attributes.value("RSCD").toLongLong(), c.rscd) << c.code;
      EXPECT_FALSE(reply.attributes.value("message").toString().isEmpty()) << c.code;
    }
  }
  EXPECT_FALSE(facility.voidSlotRan);
  const Reply index = request(QStringLiteral("t.index"));
  EXPECT_EQ(index.attributes.value("methods").toString().split(',').size(),
            6);  // _default, index and four handlers
}

TEST_F(Pipe, DeferredAnswerArrivesOnceAndTheSessionGoesOn) {
  std::atomic<int> step{0};
  Reply first, second;
  std::thread client([&] {
    QString error;
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(prefix, 5000, &error));
    auto later = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("t.Later")));
    auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    first.ok = session->send(later.get(), response.get(), 10000);
    first.attributes = response->attributeMap();
    auto echo = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("t.Echo")));
    echo->setAttribute(QStringLiteral("n"), 2);
    second.ok = session->send(echo.get(), response.get(), 10000);
    second.attributes = response->attributeMap();
    step = 1;
  });
  ASSERT_TRUE(spinUntil([&] { return facility.laterRequest.get() != nullptr; }));
  answerLater(facility, "first");
  answerLater(facility, "again");  // dropped: the request is answered
  ASSERT_TRUE(spinUntil([&] { return step.load() == 1; }));
  client.join();
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.attributes.value("answer").toString(), "first");
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.attributes.value("n").toLongLong(), 2);
  EXPECT_FALSE(second.attributes.contains("answer"));
}

TEST_F(Pipe, FiftyClientsAtOnceEachGetTheirOwnAnswer) {
  constexpr int kClients = 50;
  std::vector<Reply> replies(kClients);
  std::atomic<int> done{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      replies[i] = requestFromThisThread(QStringLiteral("t.Echo"), {{QStringLiteral("n"), qlonglong(i)}});
      ++done;
    });
  EXPECT_TRUE(spinUntil([&] { return done.load() == kClients; }, 30000));
  for (auto& client : clients) client.join();
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(replies[i].ok) << i << ": " << replies[i].error.toStdString();
    EXPECT_EQ(replies[i].attributes.value("n").toLongLong(), i);
  }
}

/// Raw bytes from a client that speaks no proper protocol.
class RawClient {
 public:
  explicit RawClient(const QString& path, bool reads = true) {
    if (!reads) socket_.setReadBufferSize(1);  // Qt takes no more from the kernel than that
    socket_.connectToServer(path);
  }
  bool connected() { return socket_.waitForConnected(5000); }
  void send(const QByteArray& bytes) {
    socket_.write(bytes);
    while (socket_.bytesToWrite() > 0 && socket_.waitForBytesWritten(5000)) {
    }
  }
  QLocalSocket& socket() { return socket_; }
  /// True once the server has closed the connection.
  bool closedByServer() {
    if (socket_.state() != QLocalSocket::ConnectedState) return true;
    socket_.waitForReadyRead(50);
    socket_.readAll();
    return socket_.state() != QLocalSocket::ConnectedState;
  }

 private:
  QLocalSocket socket_;
};

QByteArray frameBytes(const QString& code, const QVariantMap& attributes, quint32 id = 1) {
  kvopipe::wire::Frame frame;
  frame.id = id;
  frame.code = code;
  frame.attributes = attributes;
  return kvopipe::wire::encodeFrame(frame);
}

TEST_F(Pipe, BadPacketsCostOnlyThatClientItsConnection) {
  std::mt19937 random(7);
  QByteArray noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  QByteArray oversized = frameBytes(QStringLiteral("t.Echo"), {});
  for (int i = 0; i < 4; ++i) oversized[12 + i] = static_cast<char>(0xff);
  QByteArray response = frameBytes(QString(), {});
  response[5] = 2;  // a response sent to the server
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {{"random bytes", noise}, {"oversized", oversized}, {"a response", response}};

  for (const auto& c : cases) {
    std::atomic<bool> closed{false};
    std::thread bad([&] {
      RawClient client(server->socketPath());
      if (!client.connected()) return;
      client.send(c.bytes);
      for (int i = 0; i < 200 && !closed; ++i) closed = client.closedByServer();
    });
    EXPECT_TRUE(spinUntil([&] { return closed.load(); })) << c.what;
    bad.join();
    EXPECT_TRUE(request(QStringLiteral("t.Echo")).ok) << "after " << c.what;
  }

  // A client that stops in the middle of a packet and goes harms nobody either.
  std::atomic<bool> gone{false};
  std::thread truncated([&] {
    RawClient client(server->socketPath());
    if (client.connected()) client.send(frameBytes(QStringLiteral("t.Echo"), {}).left(20));
    gone = true;
  });
  spinUntil([&] { return gone.load(); });
  truncated.join();
  EXPECT_TRUE(request(QStringLiteral("t.Echo")).ok);
}

TEST_F(Pipe, AClientThatDoesNotReadBlocksNobodyAndIsDropped) {
  const QString big(400 * 1024, QLatin1Char('b'));
  std::atomic<bool> sent{false};
  std::atomic<bool> stop{false};
  std::thread greedy([&] {
    RawClient client(server->socketPath(), false);
    if (!client.connected()) return;
    for (int i = 0; i < 40; ++i)
      client.send(frameBytes(QStringLiteral("t.Echo"), {{QStringLiteral("b"), big}}, i));
    sent = true;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // never reads
  });
  ASSERT_TRUE(spinUntil([&] { return sent.load(); }, 20000));
  const Reply meanwhile = request(QStringLiteral("t.Echo"), {{QStringLiteral("n"), 1}});
  EXPECT_TRUE(meanwhile.ok) << meanwhile.error.toStdString();
  // Its unread answers outgrow what the host keeps for a client: it is dropped.
  EXPECT_TRUE(spinUntil([&] { return server->clientCount() == 0; }, 20000));
  stop = true;
  greedy.join();
}

TEST_F(Pipe, AWaitingClientLearnsThatItsHostEnded) {
  Reply reply;
  std::atomic<bool> done{false};
  std::thread client([&] {
    reply = requestFromThisThread(QStringLiteral("t.Later"));
    done = true;
  });
  ASSERT_TRUE(spinUntil([&] { return facility.laterRequest.get() != nullptr; }));
  server.reset();
  ASSERT_TRUE(spinUntil([&] { return done.load(); }));
  client.join();
  EXPECT_FALSE(reply.ok);
  EXPECT_FALSE(reply.error.isEmpty());
}

TEST_F(Pipe, TheSocketLivesInAFolderOnlyItsUserCanEnter) {
  const QFileInfo folder(QFileInfo(server->socketPath()).absolutePath());
  EXPECT_TRUE(folder.isDir());
  EXPECT_FALSE(folder.isSymLink());
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  EXPECT_EQ(folder.ownerId(), QFileInfo(QDir::homePath()).ownerId());
}

TEST_F(Pipe, AStaleSocketIsReplacedALivingHostIsNot) {
  KVOPipeServer second(prefix, -1);
  EXPECT_TRUE(second.hasTerminated());
  EXPECT_FALSE(second.isListening());
  EXPECT_TRUE(request(QStringLiteral("t.Echo")).ok);  // the first one still serves

  const QString path = server->socketPath();
  server.reset();
  QFile leftOver(path);  // what a host killed outright leaves behind
  ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
  leftOver.close();
  server = std::make_unique<KVOPipeServer>(prefix, -1);
  EXPECT_TRUE(server->isListening()) << server->errorString().toStdString();
  EXPECT_TRUE(request(QStringLiteral("t.Echo")).ok);
}

TEST_F(Pipe, InProcessSendersWorkFromAnyThreadAndTheHostServesWhileOneWaits) {
  // From another thread.
  std::atomic<bool> done{false};
  bool ok = false;
  QVariantMap answer;
  std::thread worker([&] {
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeInternalConduit::connect());
    auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("t.Echo")));
    packet->setAttribute(QStringLiteral("from"), QStringLiteral("worker"));
    auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    ok = session->send(packet.get(), response.get());
    answer = response->attributeMap();
    done = true;
  });
  ASSERT_TRUE(spinUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(answer.value("from").toString(), "worker");

  // A handler that waits in-process (on this thread) for a deferred answer:
  // a named client is served meanwhile, and only then is the wait ended.
  Reply relayed, other;
  std::atomic<bool> relayWaiting{false};
  std::atomic<int> finished{0};
  std::atomic<bool> otherFirst{false};
  bool answered = false;
  QTimer watcher;  // fires inside the handler's nested wait too
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (facility.laterRequest) relayWaiting = true;
    if (otherFirst && !answered) {
      answered = true;
      answerLater(facility, "late");
    }
  });
  watcher.start(2);
  std::thread relayClient([&] {
    relayed = requestFromThisThread(QStringLiteral("t.Relay"));
    ++finished;
  });
  std::thread otherClient([&] {
    while (!relayWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    other = requestFromThisThread(QStringLiteral("t.Echo"), {{QStringLiteral("n"), 5}});
    otherFirst = ++finished == 1;
  });
  EXPECT_TRUE(spinUntil([&] { return finished.load() == 2; }, 20000));
  if (!answered) answerLater(facility, "late");  // let the threads end on a failure
  relayClient.join();
  otherClient.join();
  EXPECT_TRUE(other.ok);
  EXPECT_EQ(other.attributes.value("n").toLongLong(), 5);
  EXPECT_TRUE(otherFirst);
  EXPECT_TRUE(relayed.ok);
  EXPECT_EQ(relayed.attributes.value("answer").toString(), "late");
}

TEST_F(Pipe, ARequestReadTogetherWithAWaitingOneIsServedMeanwhile) {
  // Both frames in one write: the server reads them in one go, and the
  // second is queued behind a handler that waits in-process.
  std::atomic<bool> echoFirst{false};
  std::atomic<bool> done{false};
  std::thread client([&] {
    RawClient raw(server->socketPath());
    if (!raw.connected()) return void(done = true);
    raw.send(frameBytes(QStringLiteral("t.Relay"), {}, 1) +
             frameBytes(QStringLiteral("t.Echo"), {{QStringLiteral("n"), 7}}, 2));
    QLocalSocket& socket = raw.socket();
    QByteArray buffer;
    kvopipe::wire::Frame frame;
    std::size_t used = 0;
    while (kvopipe::wire::decodeFrame(buffer.constData(), static_cast<std::size_t>(buffer.size()), frame,
                                      used) != kvopipe::wire::Decoded::Complete &&
           socket.waitForReadyRead(10000))
      buffer.append(socket.readAll());
    echoFirst = used > 0 && frame.id == 2;
    done = true;
  });
  QTimer answerer;  // the relay's target is answered only once the echo has come back
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    if (done && facility.laterRequest && !facility.laterRequest->isAnswered()) answerLater(facility, "late");
  });
  answerer.start(2);
  EXPECT_TRUE(spinUntil([&] { return done.load(); }, 15000));
  if (facility.laterRequest && !facility.laterRequest->isAnswered()) answerLater(facility, "late");
  client.join();
  EXPECT_TRUE(echoFirst) << "the echo waited for the relay";
  spinUntil([] { return false; }, 50);  // the relay's own answer goes out before the next test
}

TEST_F(Pipe, RequestsAreServedAsSoonAsReadInTheOrderRead) {
  pollTimer.stop();  // nobody polls: the server serves what it reads by itself
  std::vector<Reply> replies(3);
  std::atomic<bool> done{false};
  std::thread client([&] {
    for (int i = 0; i < 3; ++i)
      replies[i] = requestFromThisThread(QStringLiteral("t.Echo"), {{QStringLiteral("n"), qlonglong(i)}});
    done = true;
  });
  EXPECT_TRUE(spinUntil([&] { return done.load(); }));
  client.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(replies[i].ok) << replies[i].error.toStdString();
    EXPECT_EQ(replies[i].attributes.value("n").toLongLong(), i);
  }
  pollTimer.start(5);
}

TEST_F(Pipe, ARequestDroppedUnansweredTakesItsPendingReplyWithIt) {
  // A relay whose target never answers: once the target lets the request go,
  // nothing of the relay is left behind.
  auto probe = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = probe;
  {
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeInternalConduit::connect());
    auto later = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("t.Later")));
    ASSERT_TRUE(session->sendLater(later.get(), [probe](const QVariantMap&) { ++*probe; }));
  }
  probe.reset();
  ASSERT_TRUE(facility.laterRequest);
  facility.laterRequest = {};
  facility.laterSession = {};
  EXPECT_TRUE(watch.expired());
}

/// A client connected by hand, non-blocking, for tests that need very many;
/// -1 when there is no descriptor for it or no server to take it. While the
/// server's queue of connections is full, this serves until there is room.
int connectRaw(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  for (int tries = 0; tries < 5000; ++tries) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno != EAGAIN) break;
    spinUntil([] { return false; }, 1);
  }
  ::close(fd);
  return -1;
}

/// Writes as much of `bytes` from `at` as the socket takes now; the new
/// position, or -1 once the other end has closed the connection.
qint64 writeSome(int fd, const QByteArray& bytes, qint64 at) {
  while (at >= 0 && at < bytes.size()) {
    const ssize_t written =
        ::send(fd, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at), MSG_NOSIGNAL);
    if (written < 0 && errno != EAGAIN) return -1;
    if (written <= 0) break;
    at += written;
  }
  return at;
}

bool readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1;
}

int openDescriptors() {
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (::readdir(folder)) ++count;
    ::closedir(folder);
  }
  return count;
}

TEST_F(Pipe, AConnectionFloodUpToTheDescriptorLimitLeavesTheHostServing) {
  const int before = connectRaw(server->socketPath());
  ASSERT_GE(before, 0);
  ASSERT_TRUE(spinUntil([&] { return server->clientCount() == 1; }));

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(openDescriptors() + 60);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // Clients connect until this process, which is also the host, has no descriptor left.
  std::vector<int> flood;
  for (int fd; (fd = connectRaw(server->socketPath())) >= 0;) flood.push_back(fd);
  ASSERT_GT(flood.size(), 20u);
  // Every one is either taken as a client or closed by the host.
  const auto settled = [&] {
    const long closed = std::count_if(flood.begin(), flood.end(), readable);
    return server->clientCount() - 1 + closed >= static_cast<long>(flood.size());
  };
  EXPECT_TRUE(spinUntil(settled, 20000));
  EXPECT_TRUE(server->isListening());
  EXPECT_TRUE(QFileInfo::exists(server->socketPath()));

  // The client that came before the flood is served meanwhile.
  const QByteArray echo = frameBytes(QStringLiteral("t.Echo"), {{QStringLiteral("n"), 3}}, 9);
  EXPECT_EQ(writeSome(before, echo, 0), echo.size());
  EXPECT_TRUE(spinUntil([&] { return readable(before); }));
  QByteArray answer(4096, '\0');
  EXPECT_GT(::read(before, answer.data(), static_cast<std::size_t>(answer.size())), 16);
  EXPECT_EQ(answer.left(4), "KVOP");

  for (const int fd : flood) ::close(fd);
  ::close(before);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_TRUE(spinUntil([&] { return server->clientCount() == 0; }));
  // Once the flood has gone, new clients are served as before.
  const Reply after = request(QStringLiteral("t.Echo"), {{QStringLiteral("n"), 4}});
  EXPECT_TRUE(after.ok) << after.error.toStdString();
  EXPECT_TRUE(server->isListening());
}

TEST_F(Pipe, ASocketFolderOfAnotherOrOpenToOthersIsNeverUsed) {
  // Without a runtime folder the sockets go under the shared temporary
  // folder, where anyone may make the folder first.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray temporary = qgetenv("TMPDIR");
  const QString shared = QStringLiteral("/tmp/kvo-%1").arg(::getpid());  // short enough for a socket
  ASSERT_TRUE(QDir().mkpath(shared));
  const QString taken = shared + QStringLiteral("/vesk-sockets-%1").arg(::geteuid());
  ASSERT_EQ(::mkdir(QFile::encodeName(taken).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QFile::encodeName(shared));

  const QString otherPrefix = QStringLiteral("pipe-test-folder");
  auto other = std::make_unique<KVOPipeServer>(otherPrefix, -1);
  EXPECT_TRUE(other->isListening()) << other->errorString().toStdString();
  EXPECT_FALSE(other->socketPath().startsWith(taken)) << other->socketPath().toStdString();
  QString error;
  auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(otherPrefix, 5000, &error));
  EXPECT_TRUE(session) << error.toStdString();
  session = {};
  other.reset();

  // With no folder left to use, the host says where it looked and why.
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(taken));
  const QString alsoOpen = taken + QStringLiteral("/.vesk-sockets");
  ASSERT_EQ(::mkdir(QFile::encodeName(alsoOpen).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(alsoOpen).constData(), 0777), 0);
  other = std::make_unique<KVOPipeServer>(otherPrefix, -1);
  EXPECT_FALSE(other->isListening());
  EXPECT_TRUE(other->errorString().contains(taken)) << other->errorString().toStdString();
  EXPECT_TRUE(other->errorString().contains(QStringLiteral("mode 777")))
      << other->errorString().toStdString();
  other.reset();

  qputenv("HOME", home);
  qputenv("XDG_RUNTIME_DIR", runtime);
  if (temporary.isEmpty())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", temporary);
  QDir(shared).removeRecursively();
}

TEST_F(Pipe, HalfSentFramesHoldABoundedAmountOfTheHostsMemory) {
  // Clients that each send most of a large frame and then stop: what the
  // host reads of them is bounded for all of them together; the rest stays
  // with the kernel, whose buffers for each client are kept small here.
  constexpr int kClients = 60;
  const QByteArray big =
      frameBytes(QStringLiteral("t.Echo"), {{QStringLiteral("b"), QString(900 * 1024, QLatin1Char('b'))}});
  const QByteArray half = big.left(big.size() - 100);
  std::vector<int> clients;
  std::vector<qint64> written(kClients, 0);
  for (int i = 0; i < kClients; ++i) {
    const int fd = connectRaw(server->socketPath());
    ASSERT_GE(fd, 0);
    const int small = 8 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    clients.push_back(fd);
  }
  // Write until nothing more goes: each round ends once the host has served
  // a request of another client, so it has read what it was going to read.
  qint64 total = 0;
  for (int stillRounds = 0; stillRounds < 3;) {
    qint64 now = 0;
    for (int i = 0; i < kClients; ++i) now += written[i] = writeSome(clients[i], half, written[i]);
    stillRounds = now == total ? stillRounds + 1 : 0;
    total = now;
    ASSERT_TRUE(request(QStringLiteral("t.Echo")).ok);
  }
  EXPECT_LT(total, qint64(kClients) * half.size() / 3) << "the host read " << total << " bytes";
  // Once they go (or have held their room too long), it is free for a whole large request.
  for (const int fd : clients) ::close(fd);
  const Reply large = request(QStringLiteral("t.Echo"), {{QStringLiteral("b"), QString(900 * 1024, 'c')}});
  EXPECT_TRUE(large.ok) << large.error.toStdString();
}

class StalledHolders : public Pipe, public ::testing::WithParamInterface<int> {};

TEST_P(StalledHolders, LeaveAWholeRequestOfAnyAllowedSizeServedAtOnce) {
  // Clients that each begin a 1 MiB frame and stop in its middle: a whole
  // request is read and answered long before any hold bound frees the room.
  const int holders = GetParam();
  const QByteArray big =
      frameBytes(QStringLiteral("t.Echo"), {{QStringLiteral("b"), QString(1000 * 1024, QLatin1Char('b'))}});
  const QByteArray half = big.left(big.size() / 2);
  std::vector<int> clients;
  std::vector<qint64> written(static_cast<std::size_t>(holders), 0);
  for (int i = 0; i < holders; ++i) {
    const int fd = connectRaw(server->socketPath());
    ASSERT_GE(fd, 0);
    clients.push_back(fd);
  }
  ASSERT_TRUE(spinUntil([&] { return server->clientCount() == holders; }, 30000));
  for (qint64 total = -1, now = 0; now != total;) {
    total = now;
    now = 0;
    for (int i = 0; i < holders; ++i) now += written[i] = writeSome(clients[i], half, written[i]);
    spinUntil([] { return false; }, 50);
  }
  // Every holder has gone silent; the room they took is full.
  spinUntil([] { return false; }, 300);
  for (const int size : {40 * 1024, 1000 * 1024}) {
    QElapsedTimer clock;
    clock.start();
    const Reply reply =
        request(QStringLiteral("t.Echo"), {{QStringLiteral("b"), QString(size, QLatin1Char('c'))}});
    const qint64 ms = clock.elapsed();
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.attributes.value(QStringLiteral("b")).toString().size(), size);
    // Well inside the hold bound (5 s) after which a stalled holder goes anyway.
    EXPECT_LT(ms, 2500) << size << " bytes behind " << holders << " holders";
    RecordProperty(("ms_" + std::to_string(size)).c_str(), static_cast<int>(ms));
    std::printf("%d holders: a %d-byte request answered in %lld ms\n", holders, size,
                static_cast<long long>(ms));
  }
  for (const int fd : clients) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Holders, StalledHolders, ::testing::Values(8, 64, 900));

TEST_F(Pipe, ClientsThatNeverReadCannotTogetherMakeTheHostHoardResponses) {
  // Each leaves less unread than the host keeps for one client, all of them
  // together far more than it keeps for all.
  constexpr int kClients = 14;
  QByteArray requests;
  for (int i = 0; i < 7; ++i)
    requests +=
        frameBytes(QStringLiteral("t.Echo"), {{QStringLiteral("b"), QString(900 * 1024, QLatin1Char('b'))}},
                   static_cast<quint32>(i));
  std::vector<int> clients;
  std::vector<qint64> written(kClients, 0);
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(connectRaw(server->socketPath()));
    const int small = 4 * 1024;
    ::setsockopt(clients.back(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  EXPECT_TRUE(spinUntil(
      [&] {
        bool all = true;
        for (int i = 0; i < kClients; ++i) {
          if (written[i] >= 0) written[i] = writeSome(clients[i], requests, written[i]);
          all = all && (written[i] < 0 || written[i] == requests.size());
        }
        return all;
      },
      30000));
  // Once every request is answered, some of those clients have been dropped.
  ASSERT_TRUE(request(QStringLiteral("t.Echo")).ok);
  EXPECT_LT(server->clientCount(), kClients);
  EXPECT_GT(server->clientCount(), 0);
  for (const int fd : clients) ::close(fd);
  EXPECT_TRUE(spinUntil([&] { return server->clientCount() == 0; }));
}

TEST_F(Pipe, QueuedRequestsCostLinearlyInTheirNumber) {
  // Many clients, each with as many requests waiting as the host allows:
  // four times the clients must take about four times as long, not sixteen.
  struct Counter : KVOPipeFacility {
    QString facility() const override { return QStringLiteral("count"); }
    int served = 0;
    KVOSTATUS _default(KVOPipeSession*, KVOPipePacket*, KVOPipePacket*) override {
      ++served;
      return KVOSTATUS_COMPLETE;
    }
  } counter;
  KVOPipeConduit::registerFacility(&counter);
  QByteArray sixtyFour;
  for (int i = 0; i < 64; ++i)
    sixtyFour += frameBytes(QStringLiteral("count.Any"), {}, static_cast<quint32>(i));
  const auto secondsFor = [&](int clients) {
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) fds.push_back(connectRaw(server->socketPath()));
    spinUntil([&] { return server->clientCount() == clients; });
    counter.served = 0;
    QElapsedTimer clock;
    clock.start();
    for (const int fd : fds) writeSome(fd, sixtyFour, 0);
    const bool all = spinUntil(
        [&] {
          server->poll();
          return counter.served == clients * 64;
        },
        60000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    for (const int fd : fds) ::close(fd);
    spinUntil([&] { return server->clientCount() == 0; });
    EXPECT_TRUE(all) << counter.served << " of " << clients * 64;
    return seconds;
  };
  const double small = secondsFor(250);
  const double large = secondsFor(1000);
  KVOPipeConduit::unregisterFacility(QStringLiteral("count"));
  EXPECT_LT(large, 8 * small + 0.05) << small << " s for 250 clients, " << large << " s for 1000";
}

}  // namespace

#include "pipe_test.moc"

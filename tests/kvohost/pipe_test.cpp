// The pipe library against real clients: named-pipe clients on other
// threads, raw sockets that misbehave, in-process senders.
#include <kvopipe/kvopipe.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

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

}  // namespace

#include "pipe_test.moc"

// The pipe serves only its own user. The other user is one of the machine's
// real users, so this runs outside the bench's user namespace and needs root.
#include <kvopipe/kvopipe.h>
#include <kvopipe/wire.h>
#include <platform/local_peer.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Answering : public KVOPipeFacility {
  Q_OBJECT
 public:
  QString facility() const override { return QStringLiteral("u"); }
  int served = 0;

 public slots:
  KVOSTATUS Hello(KVOPipeSession*, KVOPipePacket*, KVOPipePacket* response) {
    ++served;
    response->setAttribute(QStringLiteral("hello"), QStringLiteral("you"));
    return KVOSTATUS_COMPLETE;
  }
};

// Connects to the socket, sends one frame and prints "reply" when a response
// frame comes back, "closed" when the host ends the connection without one.
const char kRawClient[] = R"(
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(30)
try:
    s.connect(sys.argv[1])
    s.sendall(bytes.fromhex(sys.argv[2]))
    data = b''
    while len(data) < 16:
        chunk = s.recv(4096)
        if not chunk:
            break
        data += chunk
except OSError as e:
    print('closed', e)
    sys.exit(0)
print('reply' if data[:4] == b'KVOP' and data[5] == 2 else 'closed')
)";

struct ClientRun {
  bool finished = false;
  int exitCode = -1;
  QString out, err;
};

/// Runs the raw client (as `asOther` the user nobody), serving the pipe meanwhile.
ClientRun runClient(KVOPipeServer& server, const QString& socketPath, bool asOther) {
  kvopipe::wire::Frame frame;
  frame.id = 7;
  frame.code = QStringLiteral("u.Hello");
  const QByteArray bytes = kvopipe::wire::encodeFrame(frame);
  QStringList arguments{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                        QString::fromLatin1(kRawClient), socketPath, QString::fromLatin1(bytes.toHex())};
  if (asOther)
    arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")} +
                arguments;
  QProcess child;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] { server.poll(); });
  poll.start(5);
  QObject::connect(&child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                   &QEventLoop::quit);
  QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  const QString program = asOther ? QStringLiteral("/usr/bin/setpriv") : arguments.takeFirst();
  child.start(program, arguments);
  loop.exec();
  ClientRun run;
  run.finished = child.state() == QProcess::NotRunning && child.exitStatus() == QProcess::NormalExit;
  run.exitCode = child.exitCode();
  run.out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
  run.err = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
  if (!run.finished) child.kill(), child.waitForFinished(5000);
  return run;
}

TEST(PipeUsers, AClientOfAnotherUserIsRefusedBeforeItsRequestIsRead) {
  if (vesk::platform::currentUserId() != 0) {
    if (std::getenv("CI")) FAIL() << "CI must run this as root, to start a client as another user";
    GTEST_SKIP() << "starting a client as another user needs root";
  }
  int argc = 1;
  char name[] = "pipe_user_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  KVOPipeServer server(QStringLiteral("pipe-user-test"), -1);
  ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
  Answering facility;
  KVOPipeConduit::registerFacility(&facility);

  // The socket's own folder admits nobody else; a second name for the socket
  // in a folder that everyone can enter lets the other user reach it at all.
  const fs::path shared = fs::path(QDir::tempPath().toStdString()) / "pipe-user-test";
  fs::remove_all(shared);
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  const fs::path reachable = shared / "socket";
  fs::create_hard_link(server.socketPath().toStdString(), reachable);
  fs::permissions(reachable, fs::perms::all);
  const QString path = QString::fromStdString(reachable.string());

  const ClientRun mine = runClient(server, path, false);
  ASSERT_TRUE(mine.finished) << mine.err.toStdString();
  EXPECT_EQ(mine.out, "reply") << mine.err.toStdString();
  EXPECT_EQ(facility.served, 1);

  const ClientRun other = runClient(server, path, true);
  ASSERT_TRUE(other.finished) << other.err.toStdString();
  ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
  EXPECT_TRUE(other.out.startsWith("closed")) << other.out.toStdString();
  EXPECT_EQ(facility.served, 1) << "the other user's request reached a handler";
  // Nothing of the refused client is kept once the first client's end is seen.
  QEventLoop settle;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    server.poll();
    if (server.clientCount() == 0) settle.quit();
  });
  check.start(5);
  QTimer::singleShot(10000, &settle, &QEventLoop::quit);
  settle.exec();
  EXPECT_EQ(server.clientCount(), 0);

  KVOPipeConduit::unregisterFacility(QStringLiteral("u"));
  fs::remove_all(shared);
}

TEST(PipeUsers, ASocketFolderAnotherUserMadeFirstIsPassedOver) {
  if (vesk::platform::currentUserId() != 0) {
    if (std::getenv("CI")) FAIL() << "CI must run this as root, to make a folder of another user";
    GTEST_SKIP() << "making a folder of another user needs root";
  }
  int argc = 1;
  char name[] = "pipe_user_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // Without a runtime folder, the socket folder's name under the shared
  // temporary folder is known to everyone; another user made it first.
  const fs::path shared = fs::path("/tmp") / ("pipe-user-folder-" + std::to_string(::getpid()));
  fs::create_directory(shared);
  const fs::path taken = shared / ("vesk-sockets-" + std::to_string(vesk::platform::currentUserId()));
  fs::create_directory(taken);
  ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
  fs::permissions(taken, fs::perms::owner_all);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray temporary = qgetenv("TMPDIR");
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QByteArray::fromStdString(shared.string()));

  {
    KVOPipeServer server(QStringLiteral("pipe-user-folder"), -1);
    EXPECT_TRUE(server.isListening()) << server.errorString().toStdString();
    EXPECT_FALSE(server.socketPath().startsWith(QString::fromStdString(taken.string())))
        << server.socketPath().toStdString();
    QString error;
    auto session = KVORef<KVOPipeSession>::adopt(
        KVOPipeNamedConduit::connect(QStringLiteral("pipe-user-folder"), 5000, &error));
    EXPECT_TRUE(session) << error.toStdString();
  }

  qputenv("XDG_RUNTIME_DIR", runtime);
  if (temporary.isEmpty())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", temporary);
  ASSERT_EQ(::chown(taken.c_str(), 0, 0), 0);  // root here may not enter another user's folder
  fs::remove_all(shared);
}

}  // namespace

#include "pipe_user_test.moc"

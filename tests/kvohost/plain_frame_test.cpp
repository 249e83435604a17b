// The frame without a GUI: its poll loop, its one facility and the counted
// registration, with a real client on the pipe and no display.
#include <kvohost/kvohost.h>
#include <kvopipe/kvopipe.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Answer {
  bool ok = false;
  QVariantMap attributes;
};

Answer ask(const QString& prefix, const QString& code) {
  Answer answer;
  auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(prefix));
  if (!session) return answer;
  auto request = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(code));
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  answer.ok = session->send(request.get(), response.get(), 10000);
  answer.attributes = response->attributeMap();
  return answer;
}

TEST(PlainFrame, ServesVeskAloneUntilItsServerEnds) {
  static int argc = 2;
  static char name[] = "kvohost_plain_frame_tests";
  static char prefix[] = "plain-frame";
  static char* argv[] = {name, prefix, nullptr};
  KVOApplication app(argc, argv, true);
  ASSERT_EQ(app.pipePrefix(), "plain-frame");
  ASSERT_TRUE(app.server()->isListening()) << app.server()->errorString().toStdString();
  EXPECT_EQ(KVOPipeConduit::facilityNamed(QStringLiteral("vesk")), nullptr);

  std::atomic<bool> done{false};
  bool registeredWhileServing = false;
  Answer dialog, other;
  std::thread client([&] {
    // Looked at once an answer came: the frame registers when it starts to
    // serve, which may be after this thread starts.
    dialog = ask(QStringLiteral("plain-frame"), QStringLiteral("vesk.ErrorDialog"));
    registeredWhileServing = KVOPipeConduit::facilityNamed(QStringLiteral("vesk")) != nullptr;
    other = ask(QStringLiteral("plain-frame"), QStringLiteral("kvo.MessageBox"));
    done = true;
  });
  QTimer stopper;  // ends the server once the client is through
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (done) app.server()->terminate();
  });
  stopper.start(5);
  EXPECT_EQ(app.exec(), 0);
  client.join();

  EXPECT_TRUE(registeredWhileServing);
  ASSERT_TRUE(dialog.ok);
  EXPECT_EQ(dialog.attributes.value("RSCD").toLongLong(), KVOPipeResultUnknownMethod);
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.attributes.value("RSCD").toLongLong(), KVOPipeResultUnknownFacility);
  EXPECT_EQ(KVOPipeConduit::facilityNamed(QStringLiteral("vesk")), nullptr);
}

TEST(PlainFrame, RegistrationIsCountedAndAnInProcessFrameReadsNoPrefix) {
  qputenv("PROCESS_ARGUMENTS", "from-environment other");
  static int argc = 2;
  static char name[] = "kvohost_plain_frame_tests";
  static char prefix[] = "from-command-line";
  static char* argv[] = {name, prefix, nullptr};
  KVOApplication app(argc, argv, false);
  EXPECT_TRUE(app.pipePrefix().isEmpty());
  EXPECT_FALSE(app.server()->isListening());
  EXPECT_FALSE(app.server()->hasTerminated());

  const auto registered = [] { return KVOPipeConduit::facilityNamed(QStringLiteral("vesk")) != nullptr; };
  app.initialize();
  app.initialize();
  app.uninitialize();
  EXPECT_TRUE(registered());
  app.uninitialize();
  EXPECT_FALSE(registered());
  app.uninitialize();  // one too many does nothing
  EXPECT_FALSE(registered());
  app.initialize();
  EXPECT_TRUE(registered());
  app.uninitialize();
}

}  // namespace

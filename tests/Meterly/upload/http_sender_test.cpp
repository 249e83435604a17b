// The sender against real peers: a scripted HTTPS server, tinyproxy asking for
// credentials, a refusing port, an untrusted certificate.
#include <gtest/gtest.h>
#include <testbench/testbench.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include "http_sender.h"
#include "upload_reply.h"
#include "upload_request.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;

using namespace meterly;

namespace {

const std::string kAccepted =
    "<?xml "
    "version=\"1.0\"?><R><REQ_SESSION_ID>S-7</REQ_SESSION_ID><REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>";

/// The library around the sender, reduced to what a test steers and watches.
class TestServices : public SenderServices {
 public:
  std::optional<std::string> proxy;
  vesk::platform::ProxyCredentials configuredCredentials;
  std::optional<vesk::platform::ProxyCredentials> answer;
  long timeout = 10000;
  std::atomic<bool> shuttingDown{false};
  std::atomic<int> asked{0};
  std::atomic<int> transfers{0};
  std::atomic<int> discoveries{0};
  std::vector<std::string> sendingFlags;
  std::mutex logLock;
  std::vector<std::string> logLines;

  bool ShuttingDown() override { return shuttingDown; }
  long TimeoutMilliseconds() override { return timeout; }
  std::optional<UploadProxy> DiscoverProxy() override {
    ++discoveries;
    if (!proxy) return std::nullopt;
    return UploadProxy{*proxy, configuredCredentials};
  }
  std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(const std::string&) override {
    ++asked;
    return answer;
  }
  UploadBodyResult BuildBody(const fs::path& archive, std::string& body) override {
    ++transfers;
    LogNotes notes;
    return BuildUploadRequest(UploadFields{}, archive, body, notes);
  }
  int HandleUploadResponse(std::string_view reply, std::u16string& sessionId) override {
    LogNotes notes;
    ReplyOutcome outcome = ReadUploadReply(reply, 0, notes);
    sessionId = outcome.reply.sessionId;
    return outcome.result;
  }
  void SetSendingFlag(bool sending) override { sendingFlags.push_back(sending ? "on" : "off"); }
  void Log(int, const std::string& text) override {
    std::lock_guard<std::mutex> guard(logLock);
    logLines.push_back(text);
  }
  void LogFailure(const std::string& message) override { Log(1, message); }
  std::string TimeStamp() override { return "now"; }

  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> guard(logLock);
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::string allLog() {
    std::lock_guard<std::mutex> guard(logLock);
    std::string all;
    for (const auto& line : logLines) all += line + "\n";
    return all;
  }
};

int send(const std::string& url, TestServices& services, const fs::path& archive = {}) {
  CUTHttpSender sender(url, services);
  std::u16string session;
  return sender.Send(archive, session);
}

class HttpSender : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_ISOLATED_NETWORK();
    ForgetProxyCredentials();
  }
};

}  // namespace

TEST_F(HttpSender, PostsTheBodyOverTrustedTlsAndReadsTheReply) {
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  server->route("POST", "/upload", Response::ok(kAccepted, "text/xml"));
  fs::path archive = TestHome::makeTempDir("send") / "a.zip";
  writeFile(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  TestServices services;
  CUTHttpSender sender(server->url("/upload", "usage.vesk.test"), services);
  std::u16string session;
  EXPECT_EQ(sender.Send(archive, session), kSendAccepted) << services.allLog();
  EXPECT_EQ(session, u"S-7");
  ASSERT_EQ(server->requests().size(), 1u);
  RecordedRequest request = server->requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + std::string(kUploadBoundary));
  std::string expected;
  LogNotes notes;
  BuildUploadRequest(UploadFields{}, archive, expected, notes);
  EXPECT_EQ(request.body, expected);
  EXPECT_EQ(services.sendingFlags, std::vector<std::string>{"off"});
  EXPECT_TRUE(services.logged("Metric: Communication with Server Elapsed Time: S-7, "));
}

// The uploads trust what the system's TLS trusts by default: the folder of
// certificates and the bundle. The folder is asked first, so the bundle is
// read only for an issuer the folder lacks, and then once for the process.
TEST_F(HttpSender, UploadsTrustTheSystemFolderAndBundleAndReadTheBundleOnlyWhenNeeded) {
  const fs::path folder = "/etc/ssl/certs";
  const fs::path bundle = folder / "ca-certificates.crt";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, bundle.c_str(), IN_OPEN), 0);
  const auto opens = [&] {
    int count = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
      for (char* at = events; at < events + got;
           at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        ++count;
    return count;
  };
  auto serverOf = [](const CertificateAuthority& authority) {
    ScriptedHttpServer::Options options;
    options.transport = ScriptedHttpServer::Transport::Https;
    options.certificate = authority.issue({"usage.vesk.test"});
    auto server = std::make_unique<ScriptedHttpServer>(options);
    server->route("POST", "/upload", Response::ok(kAccepted, "text/xml"));
    return server;
  };
  // Servers are made before each count: what they open is not the sender's.
  TestServices services;
  // The run's authority lies in both: the folder answers.
  auto usual = ScriptedHttpServer::https({"usage.vesk.test"});
  usual->route("POST", "/upload", Response::ok(kAccepted, "text/xml"));
  opens();
  for (int upload = 0; upload < 3; ++upload)
    EXPECT_EQ(send(usual->url("/upload", "usage.vesk.test"), services), kSendAccepted) << services.allLog();
  EXPECT_EQ(opens(), 0);

  // An authority in the folder alone, under its subject's hash.
  const CertificateAuthority folderOnly = CertificateAuthority::create("Vesk folder-only authority");
  ProgramResult hash =
      runProgram({"openssl", "x509", "-hash", "-noout", "-in", folderOnly.certificate().string()});
  ASSERT_TRUE(hash.succeeded());
  fs::copy_file(folderOnly.certificate(), folder / (hash.out.substr(0, hash.out.find('\n')) + ".0"));
  auto inFolder = serverOf(folderOnly);
  opens();
  EXPECT_EQ(send(inFolder->url("/upload", "usage.vesk.test"), services), kSendAccepted) << services.allLog();
  EXPECT_EQ(opens(), 0);

  // An authority in the bundle alone: read once, for this and later uploads.
  const CertificateAuthority bundleOnly = CertificateAuthority::create("Vesk bundle-only authority");
  {
    std::string text = readFile(bundle) + readFile(bundleOnly.certificate());
    writeFile(bundle, text);
  }
  auto inBundle = serverOf(bundleOnly);
  opens();
  int read = 0;
  for (int upload = 0; upload < 3; ++upload) {
    EXPECT_EQ(send(inBundle->url("/upload", "usage.vesk.test"), services), kSendAccepted)
        << services.allLog();
    read += opens();  // read after each: the same event unread is counted once
  }
  EXPECT_EQ(read, 1);

  // Neither trusts a self-signed certificate.
  ScriptedHttpServer::Options options;
  options.transport = ScriptedHttpServer::Transport::Https;
  options.certificate = CertificateAuthority::selfSigned({"usage.vesk.test"});
  ScriptedHttpServer untrusted(options);
  untrusted.route("POST", "/upload", Response::ok(kAccepted));
  EXPECT_EQ(send(untrusted.url("/upload", "usage.vesk.test"), services), kSendFailed);
  EXPECT_TRUE(untrusted.requests().empty());
  ::close(watch);
}

// Each way a server can fail gives its result; none counts as accepted.
// Whole seconds, rounded toward zero; only 0 means no limit, so a limit set
// below a second never lets a silent server hold the upload for good.
TEST(HttpSenderTimeLimit, MillisecondsBecomeWholeSecondsAndOnlyZeroIsNoLimit) {
  const std::pair<long, long> cases[] = {{0, 0},    {-5, 0},   {1, 1},     {999, 1},
                                         {1000, 1}, {1999, 1}, {30000, 30}};
  for (const auto& [milliseconds, seconds] : cases)
    EXPECT_EQ(TransferTimeLimitSeconds(milliseconds), seconds) << milliseconds;
}

TEST_F(HttpSender, FailingServersGiveTheirResults) {
  struct Case {
    std::string what;
    Response response;
    int result;
    std::string log;
  };
  Response silent;
  silent.silent = true;
  Response cut = Response::ok(kAccepted);
  cut.closeAfter = 20;
  const std::vector<Case> cases = {
      {"silent", silent, kSendTimedOut, "Metric: Communication with Server Timed Out"},
      {"cut reply", cut, kSendFailed, "Initial handshake failed due to"},
      {"500", Response::withStatus(500), kSendFailed, "HTTP status 500, Error!!"},
      {"garbage", Response::ok("\x01\x02 not xml at all"), kSendBadReply, ""},
      {"empty", Response::ok(""), kSendEmptyReply, ""},
      {"restarting", Response::ok("<?xml version=\"1.0\"?><R><REQ_STATUS_CODE>120</REQ_STATUS_CODE></R>"),
       kSendServerRestarting, ""},
      {"server error", Response::ok("<?xml version=\"1.0\"?><R><REQ_STATUS_CODE>5</REQ_STATUS_CODE></R>"),
       kSendServerError, ""},
      {"no status", Response::ok("<?xml version=\"1.0\"?><R/>"), kSendNoStatus, ""},
      {"too large", Response::ok(std::string(kReplyLimit + 10, 'x')), kSendFailed, ""},
  };
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server->route("POST", "/upload", c.response);
    TestServices services;
    // Only the silent server is to time out; the others get time for a loaded machine.
    services.timeout = c.result == kSendTimedOut ? 1000 : 30000;
    EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), services), c.result) << services.allLog();
    if (!c.log.empty()) {
      EXPECT_TRUE(services.logged(c.log)) << services.allLog();
    }
    EXPECT_EQ(services.sendingFlags.back(), "off");
  }
}

TEST_F(HttpSender, RefusedConnectionAndUntrustedCertificateFail) {
  RefusingPort closed;
  TestServices services;
  EXPECT_EQ(send("https://usage.vesk.test:" + std::to_string(closed.port()) + "/upload", services),
            kSendFailed);

  ScriptedHttpServer::Options options;
  options.transport = ScriptedHttpServer::Transport::Https;
  options.certificate = CertificateAuthority::selfSigned({"usage.vesk.test"});
  ScriptedHttpServer untrusted(options);
  untrusted.route("POST", "/upload", Response::ok(kAccepted));
  TestServices second;
  EXPECT_EQ(send(untrusted.url("/upload", "usage.vesk.test"), second), kSendFailed);
  EXPECT_TRUE(untrusted.requests().empty());
  // A capital scheme is still HTTPS and still checked.
  std::string capital = untrusted.url("/upload", "usage.vesk.test");
  capital.replace(0, 5, "HTTPS");
  TestServices third;
  EXPECT_EQ(send(capital, third), kSendFailed);
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(HttpSender, ShutdownEndsATransferToASilentServer) {
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  Response silent;
  silent.silent = true;
  server->route("POST", "/upload", silent);
  TestServices services;
  services.timeout = 0;  // no time limit: only the shutdown ends it
  std::thread stopper([&] {
    server->waitForRequests(1);
    services.shuttingDown = true;
  });
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), services), kSendFailed);
  stopper.join();
  EXPECT_TRUE(services.logged("Payload transmission stopped"));

  // Once shutdown has begun, not even the proxy is looked for.
  TestServices late;
  late.shuttingDown = true;
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), late), kSendFailed);
  EXPECT_EQ(late.discoveries, 0);
  EXPECT_TRUE(late.logged("Payload transmission stopped"));
  EXPECT_EQ(late.sendingFlags.back(), "off");
}

// Through a real proxy: asked once, kept for a later upload, never repeated after Cancel.
TEST_F(HttpSender, ProxyCredentialsAskedOnceKeptAndNeverRepeatedAfterCancel) {
  AuthProxy proxy("proxyuser", "secret_1");
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  server->route("POST", "/upload", Response::ok(kAccepted));
  const std::string proxyText = "127.0.0.1:" + std::to_string(proxy.port());

  TestServices cancelled;
  cancelled.proxy = proxyText;
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), cancelled), kSendFailed);
  EXPECT_EQ(cancelled.asked, 1);
  EXPECT_EQ(cancelled.transfers, 1);  // neither repeated nor sent directly
  EXPECT_TRUE(server->requests().empty());

  TestServices first;
  first.proxy = proxyText;
  first.answer = vesk::platform::ProxyCredentials{"proxyuser", "secret_1"};
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), first), kSendAccepted) << first.allLog();
  EXPECT_EQ(first.asked, 1);
  EXPECT_EQ(server->requests().size(), 1u);

  TestServices later;
  later.proxy = proxyText;
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), later), kSendAccepted) << later.allLog();
  EXPECT_EQ(later.asked, 0);
  EXPECT_EQ(server->requests().size(), 2u);
  for (const std::string& line : first.logLines) EXPECT_EQ(line.find("secret_1"), std::string::npos) << line;

  // Over plain HTTP the 407 answers the request itself (tinyproxy then drops
  // the connection); a wrong answer is asked once and not repeated again.
  ForgetProxyCredentials();
  ScriptedHttpServer plain;
  plain.route("POST", "/upload", Response::ok(kAccepted));
  TestServices wrong;
  wrong.proxy = proxyText;
  wrong.answer = vesk::platform::ProxyCredentials{"proxyuser", "wrong"};
  EXPECT_EQ(send(plain.url("/upload", "usage.vesk.test"), wrong), kSendFailed);
  EXPECT_EQ(wrong.asked, 1);
  EXPECT_EQ(wrong.transfers, 1);  // not sent directly either
  EXPECT_TRUE(plain.requests().empty());
}

// Credentials that the user's proxy configuration names answer the proxy
// without a question; those the user typed in this process come first.
TEST_F(HttpSender, ConfiguredProxyCredentialsAnswerWithoutAsking) {
  AuthProxy proxy("proxyuser", "secret_1");
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  server->route("POST", "/upload", Response::ok(kAccepted));
  const std::string proxyText = "127.0.0.1:" + std::to_string(proxy.port());
  TestServices configured;
  configured.proxy = proxyText;
  configured.configuredCredentials = {"proxyuser", "secret_1"};
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), configured), kSendAccepted)
      << configured.allLog();
  EXPECT_EQ(configured.asked, 0);

  TestServices typed;
  typed.proxy = proxyText;
  typed.answer = vesk::platform::ProxyCredentials{"proxyuser", "secret_1"};
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), typed), kSendAccepted) << typed.allLog();
  TestServices stale;
  stale.proxy = proxyText;
  stale.configuredCredentials = {"proxyuser", "stale"};
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), stale), kSendAccepted) << stale.allLog();
  EXPECT_EQ(stale.asked, 0);
  EXPECT_EQ(server->requests().size(), 3u);
}

// Credentials reach the proxy exactly as typed, ":" and "%" included, and a
// proxy's 407 page is not read as the server's reply after they came.
TEST_F(HttpSender, CredentialsArriveAsTypedAndTheProxyPageIsNoPartOfTheReply) {
  ScriptedHttpServer fakeProxy;
  Response demand;
  demand.status = 407;
  demand.headers = {{"Proxy-Authenticate", "Basic realm=\"p\""}};
  demand.body = kAccepted;  // a page that would pass for acceptance
  Response guarded = Response::ok("no xml here");
  guarded.basicAuth = BasicAuthChallenge{"u%41:x", "p:a%41ss", "p", true};
  fakeProxy.route("*", "http*", {demand, guarded});
  TestServices services;
  services.proxy = "127.0.0.1:" + std::to_string(fakeProxy.port());
  services.answer = vesk::platform::ProxyCredentials{"u%41:x", "p:a%41ss"};
  EXPECT_EQ(send("http://usage.vesk.test/upload", services), kSendBadReply) << services.allLog();
  EXPECT_EQ(services.asked, 1);
  ASSERT_GE(fakeProxy.requests().size(), 2u);
  EXPECT_EQ(fakeProxy.requests().back().header("Proxy-Authorization"), "Basic dSU0MTp4OnA6YSU0MXNz");
}

// A proxy that cannot be reached: once more directly, with a fresh body, even
// when the environment names a proxy.
TEST_F(HttpSender, UnreachableProxyFallsBackToADirectConnection) {
  RefusingPort deadProxy;
  RefusingPort deadEnvironmentProxy;
  const std::string environmentProxy = "http://127.0.0.1:" + std::to_string(deadEnvironmentProxy.port());
  ::setenv("https_proxy", environmentProxy.c_str(), 1);
  ::setenv("http_proxy", environmentProxy.c_str(), 1);
  ::setenv("all_proxy", environmentProxy.c_str(), 1);
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  server->route("POST", "/upload", Response::ok(kAccepted));
  TestServices services;
  services.proxy = "127.0.0.1:" + std::to_string(deadProxy.port());
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), services), kSendAccepted) << services.allLog();
  EXPECT_EQ(services.transfers, 2);
  EXPECT_EQ(server->requests().size(), 1u);

  // Without a proxy of its own the sender goes directly too.
  TestServices direct;
  EXPECT_EQ(send(server->url("/upload", "usage.vesk.test"), direct), kSendAccepted) << direct.allLog();
  EXPECT_EQ(direct.transfers, 1);
  ::unsetenv("https_proxy");
  ::unsetenv("http_proxy");
  ::unsetenv("all_proxy");
}

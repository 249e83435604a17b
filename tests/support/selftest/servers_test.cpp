// The bench's servers behave as scripted, TLS checks are real and the proxy
// really demands credentials. curl is the independent client.
#include <testbench/testbench.h>

#include <gtest/gtest.h>

namespace vesk::testbench {
namespace {

// The shared options go in front, so a case can override them: a later "--max-time 1" replaces the
// 20 seconds. That limit lies below the 30 seconds given to runProgram, so a stalled transfer ends
// with curl's own exit code. -sS drops the progress meter but keeps the error text that the tests
// print.
ProgramResult curl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"curl", "-sS", "--max-time", "20"});
  return runProgram(arguments, Milliseconds(30000));
}

TEST(Servers, IssuedCertificateVerifiesAndSelfSignedIsRefused) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  auto trusted = ScriptedHttpServer::https({"accounts.vesk.test"});
  trusted->route("GET", "/hello", Response::ok("trusted\n"));
  // The URL must carry the host name the certificate was issued for, since curl compares the two.
  const auto url = trusted->url("/hello", "accounts.vesk.test");
  auto result = curl({url});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "trusted\n");
  // Debian's Python, through OpenSSL's default paths.
  auto python =
      runProgram({"/usr/bin/python3", "-c",
                  "import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read()"
                  ".decode())",
                  url});
  EXPECT_EQ(python.out, "trusted\n") << python.err;
  // The name is checked too, not only the issuer.
  EXPECT_EQ(curl({trusted->url("/hello", "directory.vesk.test")}).exitCode, 60);

  ScriptedHttpServer::Options options;
  options.transport = ScriptedHttpServer::Transport::Https;
  options.certificate = CertificateAuthority::selfSigned({"accounts.vesk.test"});
  ScriptedHttpServer untrusted(options);
  untrusted.route("*", "/*", Response::ok("untrusted\n"));
  result = curl({untrusted.url("/hello", "accounts.vesk.test")});
  // 60 is curl's exit code for a peer certificate it cannot verify, whether the name or the issuer
  // is at fault.
  EXPECT_EQ(result.exitCode, 60) << result.err;
  EXPECT_EQ(result.out, "");
  // The route above matches every path, so an empty record shows that curl gave up during the
  // handshake and sent no request.
  EXPECT_EQ(untrusted.requests().size(), 0u);
}

TEST(Servers, ScriptedBehavioursReachTheClient) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  ScriptedHttpServer server;
  Response chunked = Response::ok(std::string(1000, 'c'));
  // 1000 bytes in pieces of 100 make ten chunks, which curl joins again before it writes them out.
  chunked.chunkSize = 100;
  Response cut = Response::ok(std::string(1000, 'x'));
  // Ten of the 1000 body bytes arrive before the close. curl still prints those ten and reports
  // exit code 18, a partial transfer.
  cut.closeAfter = 10;
  Response silent;
  silent.silent = true;
  Response guarded = Response::ok("welcome\n");
  // In Basic credentials the user name ends at the first colon, so "bob:pa:ss" must be read as
  // user "bob" with password "pa:ss".
  guarded.basicAuth = BasicAuthChallenge{"bob", "pa:ss", "vesk", false};
  server.route("GET", "/chunked", chunked);
  server.route("GET", "/cut", cut);
  server.route("GET", "/silent", silent);
  server.route("GET", "/guarded", guarded);
  // The last response repeats once the list is used up: three requests give "one", "two", "two".
  server.route("GET", "/sequence", std::vector<Response>{Response::ok("one"), Response::ok("two")});

  struct Case {
    // The URL goes last, because the failure messages use arguments.back() as the label of the
    // case.
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
  };
  // Without --fail, curl counts a 401 or 404 as a finished transfer and exits with 0, so the
  // status is read from the text that -w prints. Exit code 28 is curl's timeout.
  const Case cases[] = {
      {{server.url("/chunked")}, 0, std::string(1000, 'c')},
      {{server.url("/cut")}, 18, std::string(10, 'x')},
      {{"--max-time", "1", server.url("/silent")}, 28, ""},
      {{"-w", "%{http_code}", "-o", "/dev/null", server.url("/guarded")}, 0, "401"},
      {{"-u", "bob:pa:ss", server.url("/guarded")}, 0, "welcome\n"},
      {{"-w", "%{http_code}", server.url("/unrouted")}, 0, "no route\n404"},
      {{server.url("/sequence"), server.url("/sequence"), server.url("/sequence")}, 0, "onetwotwo"},
  };
  for (const auto& c : cases) {
    auto result = curl(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back() << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.arguments.back();
  }
}

TEST(Servers, RecordsEachRequestWithHeadersAndBody) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  ScriptedHttpServer server;
  server.route("POST", "/upload", Response::withStatus(201));
  // The body holds the same bytes that end a request head, so this fails if the parser splits at
  // any separator but the first. --data-binary sends the bytes unchanged and makes the request a
  // POST.
  auto result = curl({"-H", "X-Probe: one", "--data-binary", "a\r\n\r\nb", server.url("/upload?x=1")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The header makes curl send the body in chunks; the record must hold the body without the chunk
  // framing.
  result = curl({"-H", "Transfer-Encoding: chunked", "--data-binary", "chunked body", server.url("/upload")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(server.waitForRequests(2));
  auto requests = server.requests();
  // This has to stop the test when it fails, because the lines below index both elements.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/upload?x=1");
  EXPECT_EQ(requests[0].path, "/upload");
  // The lower-case name checks that header lookup ignores case; curl sent "X-Probe".
  EXPECT_EQ(requests[0].header("x-probe"), "one");
  EXPECT_EQ(requests[0].body, "a\r\n\r\nb");
  EXPECT_EQ(requests[1].body, "chunked body");
}

// The two exit codes tell the stages apart: 7 means that no TCP connection was made, 35 that the
// connection stood but the TLS handshake failed.
TEST(Servers, RefusedPortAndRefusedTlsFailAtOnce) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  RefusingPort refusing;
  auto result = curl({"http://127.0.0.1:" + std::to_string(refusing.port()) + "/"});
  EXPECT_EQ(result.exitCode, 7) << result.err;

  ScriptedHttpServer::Options options;
  options.transport = ScriptedHttpServer::Transport::RefuseTls;
  ScriptedHttpServer noTls(options);
  result = curl({noTls.url("/")});
  EXPECT_EQ(result.exitCode, 35) << result.err;
}

// The URLs leave out the port, so curl falls back to 443 and 80. Both fixed ports must be free,
// which the private network provides.
TEST(Servers, ListensOnTheStandardPortsInsideTheNamespace) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  auto secure = ScriptedHttpServer::https({"www.vesk.test"}, 443);
  secure->route("GET", "/", Response::ok("on 443\n"));
  ScriptedHttpServer::Options options;
  options.port = 80;
  ScriptedHttpServer plain(options);
  plain.route("GET", "/", Response::ok("on 80\n"));
  EXPECT_EQ(curl({"https://www.vesk.test/"}).out, "on 443\n");
  EXPECT_EQ(curl({"http://www.vesk.test/"}).out, "on 80\n");
}

TEST(Servers, ProxyDemandsCredentialsAndThenPassesThrough) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  AuthProxy proxy("alice", "s3cret");
  ScriptedHttpServer plain;
  plain.route("GET", "/via", Response::ok("through the proxy\n"));
  auto secure = ScriptedHttpServer::https({"accounts.vesk.test"});
  secure->route("GET", "/via", Response::ok("tunnelled\n"));

  // No credentials are given here. The 407 comes from the proxy itself, and the empty record of
  // the plain server confirms that nothing was forwarded.
  auto refused = curl({"-w", "%{http_code}", "-o", "/dev/null", "-x", proxy.url(), plain.url("/via")});
  EXPECT_EQ(refused.out, "407");
  EXPECT_EQ(plain.requests().size(), 0u);

  auto passed = curl({"-x", proxy.url(), "-U", "alice:s3cret", plain.url("/via")});
  EXPECT_EQ(passed.exitCode, 0) << passed.err;
  EXPECT_EQ(passed.out, "through the proxy\n");
  ASSERT_TRUE(plain.waitForRequests(1));

  // For an https URL curl asks the proxy for a CONNECT tunnel and runs TLS through it, so the
  // certificate is still checked against accounts.vesk.test.
  auto tunnelled = curl({"-x", proxy.url(), "-U", "alice:s3cret", secure->url("/via", "accounts.vesk.test")});
  EXPECT_EQ(tunnelled.exitCode, 0) << tunnelled.err;
  EXPECT_EQ(tunnelled.out, "tunnelled\n");
  // The log is written by another process and is polled, as the line may appear after curl has
  // ended.
  EXPECT_TRUE(waitUntil([&] { return proxy.log().find("CONNECT accounts.vesk.test") != std::string::npos; }))
      << proxy.log();
}

}  // namespace
}  // namespace vesk::testbench

#include <platform/http_get.h>

#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;
using testbench::Response;
using testbench::ScriptedHttpServer;

// tinyproxy's configuration takes only letters, digits and "-._" in credentials.
const std::string kUser = "proxy.user";
const std::string kPassword = "pa-ss.w_0rd";
// A password that the combined user:password option would mangle.
const std::string kAwkwardPassword = "p:a%41ss";

HttpRequest get(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.timeout = 10s;
  return request;
}

class HttpGet : public ::testing::Test {
 protected:
  void SetUp() override { VESK_REQUIRE_ISOLATED_NETWORK(); }
  void TearDown() override {
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "auto_proxy"}) ::unsetenv(name);
  }
};

TEST_F(HttpGet, VerifiesCertificatesAgainstTheSystemStore) {
  auto trusted = ScriptedHttpServer::https({"accounts.vesk.test"});
  trusted->route("GET", "/hello", Response::ok("trusted"));
  const HttpResponse good = httpGet(get(trusted->url("/hello", "accounts.vesk.test")));
  EXPECT_TRUE(good.ok()) << good.errorText;
  EXPECT_EQ(good.body, "trusted");

  // The right name on a certificate nobody issued, and a trusted certificate for another name.
  ScriptedHttpServer::Options untrusted;
  untrusted.transport = ScriptedHttpServer::Transport::Https;
  untrusted.certificate = testbench::CertificateAuthority::selfSigned({"accounts.vesk.test"});
  ScriptedHttpServer selfSigned(untrusted);
  selfSigned.route("GET", "/hello", Response::ok("untrusted"));
  EXPECT_EQ(httpGet(get(selfSigned.url("/hello", "accounts.vesk.test"))).error, HttpError::Tls);
  EXPECT_EQ(httpGet(get(trusted->url("/hello", "www.vesk.test"))).error, HttpError::Tls);
}

TEST_F(HttpGet, KeepsEveryByteOfTheBodyAndTheStatus) {
  ScriptedHttpServer server;
  const std::string binary("\0\x01\xff\0body\r\n\0", 11);
  Response chunked = Response::ok(binary, "application/octet-stream");
  chunked.chunkSize = 3;
  Response notFound = Response::ok("missing");
  notFound.status = 404;
  server.route("GET", "/binary", Response::ok(binary, "application/octet-stream"));
  server.route("GET", "/chunked", chunked);
  server.route("GET", "/empty", Response::ok(""));
  server.route("GET", "/missing", notFound);

  HttpRequest request = get(server.url("/binary"));
  request.headers = {"X-Vesk-Test: yes"};
  const HttpResponse plain = httpGet(request);
  EXPECT_TRUE(plain.ok()) << plain.errorText;
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body, binary);
  EXPECT_EQ(server.requests().front().header("X-Vesk-Test"), "yes");
  EXPECT_EQ(httpGet(get(server.url("/chunked"))).body, binary);

  const HttpResponse empty = httpGet(get(server.url("/empty")));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.body.empty());

  const HttpResponse missing = httpGet(get(server.url("/missing")));
  EXPECT_TRUE(missing.ok());
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "missing");
}

TEST_F(HttpGet, CutOffSilentRefusedAndOversizedRepliesFailEachWithItsKind) {
  ScriptedHttpServer server;
  Response cutOff = Response::ok(std::string(1000, 'x'));
  cutOff.closeAfter = 10;
  Response cutOffChunked = cutOff;
  cutOffChunked.chunkSize = 100;
  Response silent;
  silent.silent = true;
  server.route("GET", "/cut", cutOff);
  server.route("GET", "/cut-chunked", cutOffChunked);
  server.route("GET", "/silent", silent);
  server.route("GET", "/big", Response::ok(std::string(5000, 'x')));

  EXPECT_EQ(httpGet(get(server.url("/cut"))).error, HttpError::CutOff);
  EXPECT_EQ(httpGet(get(server.url("/cut-chunked"))).error, HttpError::CutOff);
  HttpRequest quick = get(server.url("/silent"));
  quick.timeout = 300ms;
  EXPECT_EQ(httpGet(quick).error, HttpError::TimedOut);
  HttpRequest bounded = get(server.url("/big"));
  bounded.bodyLimit = 4096;
  EXPECT_EQ(httpGet(bounded).error, HttpError::TooLarge);

  testbench::RefusingPort closed;
  EXPECT_EQ(httpGet(get("http://127.0.0.1:" + std::to_string(closed.port()) + "/")).error,
            HttpError::Unreachable);
  EXPECT_EQ(httpGet(get("http://nothing.vesk.test/")).error, HttpError::Unreachable);
  EXPECT_EQ(httpGet(get("file:///etc/passwd")).error, HttpError::Other);
}

TEST_F(HttpGet, NamedProxyGetsTheCredentialsExactlyAsGiven) {
  testbench::AuthProxy proxy(kUser, kPassword);
  ScriptedHttpServer server;
  server.route("GET", "/via", Response::ok("through the proxy"));
  auto secure = ScriptedHttpServer::https({"accounts.vesk.test"});
  secure->route("GET", "/via", Response::ok("tunnelled"));

  for (const std::string& url :
       {server.url("/via", "www.vesk.test"), secure->url("/via", "accounts.vesk.test")}) {
    HttpRequest request = get(url);
    request.proxyMode = ProxyMode::Named;
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    const HttpResponse refused = httpGet(request);
    EXPECT_EQ(refused.error, HttpError::ProxyAuthRequired) << url;
    EXPECT_EQ(refused.status, 407) << url;
    EXPECT_EQ(refused.proxyAuthSchemes, std::vector<std::string>{"Basic"}) << url;

    request.proxyCredentials = {kUser, kPassword};
    const HttpResponse passed = httpGet(request);
    EXPECT_TRUE(passed.ok()) << url << ": " << passed.errorText;
    EXPECT_EQ(passed.status, 200) << url;
  }
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(secure->requests().size(), 1u);
}

TEST_F(HttpGet, AChosenProxySchemeIsTheOnlyOneAnswered) {
  testbench::AuthProxy proxy(kUser, kPassword);
  ScriptedHttpServer server;
  server.route("GET", "/via", Response::ok("through the proxy"));
  struct Case {
    const char* scheme;
    HttpError error;
  };
  // The proxy offers Basic only.
  for (const Case& c : {Case{"Digest", HttpError::ProxyAuthRequired}, Case{"basic", HttpError::None},
                        Case{"", HttpError::None}, Case{"Passport", HttpError::None}}) {
    HttpRequest request = get(server.url("/via", "www.vesk.test"));
    request.proxyMode = ProxyMode::Named;
    request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    request.proxyCredentials = {kUser, kPassword};
    request.proxyAuthScheme = c.scheme;
    EXPECT_EQ(httpGet(request).error, c.error) << c.scheme;
  }
}

TEST_F(HttpGet, ProxyPasswordWithColonAndPercentArrivesUnchanged) {
  // The scripted server plays a proxy that accepts only these exact bytes.
  ScriptedHttpServer proxy;
  Response answer = Response::ok("accepted");
  answer.basicAuth = testbench::BasicAuthChallenge{kUser, kAwkwardPassword, "vesk", true};
  proxy.route("GET", "http://www.vesk.test/exact", answer);
  HttpRequest request = get("http://www.vesk.test/exact");
  request.proxyMode = ProxyMode::Named;
  request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  request.proxyCredentials = {kUser, kAwkwardPassword};
  const HttpResponse response = httpGet(request);
  EXPECT_TRUE(response.ok()) << response.errorText;
  EXPECT_EQ(response.body, "accepted");

  request.proxyCredentials = {kUser, "p:aAss"};
  EXPECT_EQ(httpGet(request).error, HttpError::ProxyAuthRequired);
}

TEST_F(HttpGet, NoProxyGoesDirectWhateverTheEnvironmentSays) {
  testbench::AuthProxy proxy("", "");
  ScriptedHttpServer server;
  server.route("GET", "/direct", Response::ok("direct"));
  ::setenv("http_proxy", proxy.url().c_str(), 1);
  ::setenv("no_proxy", "", 1);
  const HttpResponse direct = httpGet(get(server.url("/direct", "www.vesk.test")));
  EXPECT_TRUE(direct.ok()) << direct.errorText;
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests().front().header("Via"), "");
  EXPECT_EQ(proxy.log().find("/direct"), std::string::npos);
}

TEST_F(HttpGet, SystemProxyComesFromTheProxyVariablesWithTheirCredentials) {
  testbench::AuthProxy proxy(kUser, kPassword);
  ScriptedHttpServer server;
  server.route("GET", "/system", Response::ok("system"));
  // The variable carries the credentials percent-escaped, as in any URL.
  const std::string variable =
      "http://proxy%2Euser:pa%2Dss.w_0rd@127.0.0.1:" + std::to_string(proxy.port()) + "/";
  ::setenv("http_proxy", variable.c_str(), 1);
  HttpRequest request = get(server.url("/system", "www.vesk.test"));
  request.proxyMode = ProxyMode::System;
  const HttpResponse response = httpGet(request);
  EXPECT_TRUE(response.ok()) << response.errorText;
  EXPECT_EQ(response.body, "system");
  EXPECT_NE(proxy.log().find("/system"), std::string::npos);

  // A proxy that is gone: the failure's text names no credential.
  testbench::RefusingPort closed;
  ::setenv("http_proxy",
           ("http://" + kUser + ":p%3Aa%2541ss@127.0.0.1:" + std::to_string(closed.port())).c_str(), 1);
  const HttpResponse failed = httpGet(request);
  EXPECT_EQ(failed.error, HttpError::Unreachable);
  EXPECT_EQ(failed.errorText.find("p:a"), std::string::npos) << failed.errorText;
  EXPECT_EQ(failed.errorText.find("%3A"), std::string::npos) << failed.errorText;
}

TEST_F(HttpGet, SystemProxyFromTheProxyScript) {
  testbench::AuthProxy proxy("", "");
  ScriptedHttpServer server;
  server.route("GET", "/scripted", Response::ok("scripted"));
  server.route("GET", "/proxy.pac",
               Response::ok("function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:" +
                                std::to_string(proxy.port()) + "\"; }",
                            "application/x-ns-proxy-autoconfig"));
  ::setenv("auto_proxy", server.url("/proxy.pac").c_str(), 1);
  HttpRequest request = get(server.url("/scripted", "www.vesk.test"));
  request.proxyMode = ProxyMode::System;
  const HttpResponse response = httpGet(request);
  EXPECT_TRUE(response.ok()) << response.errorText;
  EXPECT_NE(proxy.log().find("/scripted"), std::string::npos);
}

}  // namespace
}  // namespace vesk::platform

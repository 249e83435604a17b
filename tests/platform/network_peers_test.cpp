#include <platform/default_gateways.h>
#include <platform/name_lookup.h>
#include <platform/ping.h>
#include <platform/proxy_for_url.h>
#include <platform/run_program.h>

#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <atomic>

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;
using testbench::Response;
using testbench::ScriptedHttpServer;
using Failure = ProxyChoice::Failure;

class NetworkPeers : public ::testing::Test {
 protected:
  void SetUp() override { VESK_REQUIRE_ISOLATED_NETWORK(); }
};

TEST_F(NetworkPeers, NamesResolveThroughTheSystemResolver) {
  const NameLookup known = lookUpName("accounts.vesk.test", AddressFamily::IPv4);
  EXPECT_TRUE(known.found);
  EXPECT_EQ(known.addresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(lookUpName("nothing.vesk.test").found);
}

TEST_F(NetworkPeers, PingSeesTheReplyOfAHostThatAnswersAndNoneOfOneThatCannot) {
  const PingResult loopback = ping("127.0.0.1", 10s);
  EXPECT_TRUE(loopback.replied) << loopback.output;
  EXPECT_FALSE(ping("192.0.2.1", 10s).replied);  // no route out of the private network
}

TEST_F(NetworkPeers, DefaultGatewayIsReadFromTheRoutingTable) {
  EXPECT_TRUE(defaultGateways().empty());
  ProgramRun addRoute;
  addRoute.arguments = {"ip", "route", "add", "default", "via", "198.18.0.254", "dev", "vesk0"};
  ASSERT_TRUE(runProgram(addRoute).succeeded());
  EXPECT_EQ(defaultGateways(), std::vector<std::string>{"198.18.0.254"});
}

TEST_F(NetworkPeers, UnreachableSilentOrMissingScriptsFailWithinTheTimeLimit) {
  ProxyConfig config;
  testbench::RefusingPort closed;
  config.scriptUrl = "http://127.0.0.1:" + std::to_string(closed.port()) + "/proxy.pac";
  EXPECT_EQ(proxyForUrl("http://www.vesk.test/", config).failure, Failure::NotFetched);

  ScriptedHttpServer server;
  Response silent;
  silent.silent = true;
  server.route("GET", "/silent.pac", silent);
  config.scriptUrl = server.url("/silent.pac");
  EXPECT_EQ(proxyForUrl("http://www.vesk.test/", config, 500ms).failure, Failure::TimedOut);

  config.scriptUrl = server.url("/missing.pac");
  EXPECT_EQ(proxyForUrl("http://www.vesk.test/", config).failure, Failure::NotFetched);

  server.route("GET", "/loop.pac", Response::ok("function FindProxyForURL(u, h) { while (true) {} }"));
  config.scriptUrl = server.url("/loop.pac");
  EXPECT_EQ(proxyForUrl("http://www.vesk.test/", config, 1s).failure, Failure::TimedOut);
}

// A stop request ends the search for the script long before its time limit:
// while the script's server stays silent, and while the script loops.
TEST_F(NetworkPeers, StopEndsTheSearchForTheScript) {
  ScriptedHttpServer server;
  Response silent;
  silent.silent = true;
  server.route("GET", "/silent.pac", silent);
  server.route("GET", "/loop.pac", Response::ok("function FindProxyForURL(u, h) { while (true) {} }"));
  ProxyConfig config;
  config.scriptUrl = server.url("/silent.pac");
  const auto requestArrived = [&] { return !server.requests().empty(); };
  EXPECT_EQ(proxyForUrl("http://www.vesk.test/", config, 60s, requestArrived).failure, Failure::Stopped);

  // The script comes at once; the stop ends its endless evaluation.
  config.scriptUrl = server.url("/loop.pac");
  std::atomic<int> asked{0};
  const auto afterAWhile = [&] { return ++asked > 40; };
  EXPECT_EQ(proxyForUrl("http://www.vesk.test/", config, 60s, afterAWhile).failure, Failure::Stopped);
}

TEST_F(NetworkPeers, AutoDetectFindsTheScriptAtTheWellKnownName) {
  ScriptedHttpServer::Options options;
  options.port = 80;
  ScriptedHttpServer wpad(options);
  wpad.route(
      "GET", "/wpad.dat",
      Response::ok("function FindProxyForURL(url, host) {"
                   " return host == \"www.vesk.test\" ? \"PROXY proxy.vesk.test:3128\" : \"DIRECT\"; }"));
  ProxyConfig config;
  config.autoDetect = true;
  const ProxyChoice choice = proxyForUrl("http://www.vesk.test/page", config);
  EXPECT_EQ(choice.outcome, ProxyChoice::Outcome::Proxy);
  EXPECT_EQ(choice.proxies, std::vector<std::string>{"proxy.vesk.test:3128"});
  EXPECT_EQ(proxyForUrl("http://accounts.vesk.test/", config).outcome, ProxyChoice::Outcome::Direct);
}

}  // namespace
}  // namespace vesk::platform

// What the library does as it loads: two threads find the reachability and the
// proxy, and neither loading, unloading nor ending the process waits for them.
#include "network/StartupProbe.h"
#include "network_test_support.h"

#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vesk::enrolwise {
namespace {

/// A name server on 127.0.0.1:53 that reads queries and never answers, with
/// the resolver told to wait for it far longer than any test does.
class SilentNameServer {
 public:
  SilentNameServer() {
    testbench::ChildProcess::Options options;
    options.pipeStdout = true;
    process_ = std::make_unique<testbench::ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-c",
                                 "import socket, time\n"
                                 "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                 "s.bind(('127.0.0.1', 53))\n"
                                 "print('ready', flush=True)\n"
                                 "s.recvfrom(512)\n"
                                 "print('query', flush=True)\n"
                                 "time.sleep(3600)\n"},
        options);
    if (process_->readLine(testbench::Milliseconds(60000)).value_or("") != "ready")
      throw std::runtime_error("name server did not start");
    // The bench's resolv.conf is bind-mounted from the run folder: rewrite it in place.
    std::ofstream(testbench::TestHome::runDir() / "etc" / "resolv.conf", std::ios::trunc)
        << "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";
  }
  /// True once a query has come.
  bool waitForQuery() { return process_->readLine(testbench::Milliseconds(60000)).value_or("") == "query"; }

 private:
  std::unique_ptr<testbench::ChildProcess> process_;
};

TEST(StartupProbe, TheProbeEndsAndTheProxyReadingEndsWithoutAProxy) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  // This test program links the library's code: its threads started before main().
  ASSERT_TRUE(testbench::waitUntil([] { return internetReachable() != -1; }, testbench::Milliseconds(60000)));
  // The probe host of the bench's settings resolves to loopback.
  EXPECT_EQ(internetReachable(), 1);
  waitForSystemProxy();
  EXPECT_EQ(proxyEnabled(), 0);
  EXPECT_TRUE(proxyHost().isEmpty());
}

class StartupUnload : public testing::TestWithParam<bool> {};

// Loaded by its absolute path, or by a relative name as "./libEnrolwise.so" is:
// either way the library stays mapped while its threads may still run.
TEST_P(StartupUnload, LoadingUnloadingAndExitingNeverWaitForThreadsBlockedOnSilentServers) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  const std::filesystem::path library = VESK_ENROLWISE_LIBRARY;
  const bool relative = GetParam();
  if (relative) std::filesystem::current_path(library.parent_path());
  const std::string name = relative ? "./" + library.filename().string() : library.string();
  SilentNameServer nameServer;
  // The proxy reading is still fetching its script, from a server that never answers.
  testbench::ScriptedHttpServer scriptServer;
  testbench::Response silent;
  silent.silent = true;
  scriptServer.route("GET", "/proxy.pac", silent);
  testbench::ChildProcess::Options options;
  options.pipeStdin = true;
  options.pipeStdout = true;
  options.environment = {{"VESK_PROBE_HOST", "probe.unknown.vesk.test"},
                         {"auto_proxy", scriptServer.url("/proxy.pac")}};
  testbench::ChildProcess host({VESK_NETWORK_PROBE, "load", name}, options);
  // The export answers at once: the look-up has not ended.
  EXPECT_EQ(host.readLine(testbench::Milliseconds(60000)).value_or(""), "loaded -1");
  // The look-up thread now waits for the name server, which never answers.
  ASSERT_TRUE(nameServer.waitForQuery());
  ASSERT_TRUE(scriptServer.waitForRequests(1, testbench::Milliseconds(60000)));
  host.write("unload\n");
  EXPECT_EQ(host.readLine(testbench::Milliseconds(60000)).value_or(""), "unloaded kept");
  // Ending the process neither crashes nor waits for the blocked threads.
  EXPECT_EQ(host.wait(testbench::Milliseconds(60000)), 0);
}
INSTANTIATE_TEST_SUITE_P(ByName, StartupUnload, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Relative" : "Absolute");
                         });

TEST(StartupProbe, WaitingForTheProxyReadingKeepsEventsFlowingWithoutBusyingACore) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  // The proxy reading fetches its script from a server that never answers:
  // it ends when the server goes away.
  auto scriptServer = std::make_unique<testbench::ScriptedHttpServer>();
  testbench::Response silent;
  silent.silent = true;
  scriptServer->route("GET", "/proxy.pac", silent);
  testbench::ChildProcess::Options options;
  options.pipeStdout = true;
  options.environment = {{"auto_proxy", scriptServer->url("/proxy.pac")}, {"QT_QPA_PLATFORM", "offscreen"}};
  testbench::ChildProcess host({VESK_NETWORK_PROBE, "wait"}, options);
  ASSERT_EQ(host.readLine(testbench::Milliseconds(60000)).value_or(""), "waiting");
  // How long the host waits is what is measured, not a condition waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  scriptServer.reset();
  const std::string report = host.readLine(testbench::Milliseconds(60000)).value_or("");
  std::istringstream fields(report);
  std::string waited, cpu, ticks;
  long waitedMs = 0, cpuMs = -1, tickCount = 0;
  fields >> waited >> waitedMs >> cpu >> cpuMs >> ticks >> tickCount;
  ASSERT_EQ(waited, "waited") << report;
  EXPECT_GE(waitedMs, 1000) << report;
  EXPECT_LT(cpuMs * 4, waitedMs) << "the wait spins: " << report;
  EXPECT_GE(tickCount, 2) << "the host's timers stop while it waits: " << report;
  EXPECT_EQ(host.wait(testbench::Milliseconds(30000)), 0);
}

}  // namespace
}  // namespace vesk::enrolwise

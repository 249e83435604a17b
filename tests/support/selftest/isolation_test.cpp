// The wrapper's promises: nothing leaves the machine, test names are local,
// the folders are throw-away and read-only means read-only, even for root.
#include <testbench/testbench.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vesk::testbench {
namespace {

// Asks the system resolver, so entries in the hosts file count. Returns the first IPv4 address as
// text, or an empty string when the lookup fails.
std::string resolveIPv4(const std::string& name) {
  addrinfo hints{};
  // IPv4 only: this keeps ::1 out of the answer for localhost and makes the cast to sockaddr_in
  // below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return text;
}

TEST(Isolation, NoRouteLeavesTheMachine) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  EXPECT_EQ(runProgram({"ip", "route", "show", "default"}).out, "");
  // Documentation-range addresses: never routed anywhere, even if isolation failed.
  for (const char* address : {"192.0.2.10", "203.0.113.10", "198.51.100.10"}) {
    // curl may wait 20 seconds to connect but runProgram kills it after 10, so silently dropped
    // packets show up as timedOut instead of as curl's own timeout.
    auto result =
        runProgram({"curl", "-sS", "--connect-timeout", "20", std::string("http://") + address + "/"},
                   Milliseconds(10000));
    EXPECT_FALSE(result.timedOut) << address << " was not refused at once";
    // 7 is curl's code for a failed connection; the addresses are literal, so no name lookup is
    // involved.
    EXPECT_EQ(result.exitCode, 7) << address << ": " << result.err;
  }
}

TEST(Isolation, TestNamesResolveToLoopbackAndOthersFailAtOnce) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  for (const char* name :
       {"localhost", "directory.vesk.test", "accounts.vesk.test", "usage.vesk.test", "proxy.vesk.test",
        "probe.vesk.invalid", "services.vesk.invalid", "connect.vesk.invalid"}) {
    EXPECT_EQ(resolveIPv4(name), "127.0.0.1") << name;
  }
  EXPECT_EQ(resolveIPv4("unknown.example.com"), "");
  addHostName("added.vesk.test", "127.0.0.7");
  EXPECT_EQ(resolveIPv4("added.vesk.test"), "127.0.0.7");
}

TEST(Isolation, TheVethEndGoesDownAndUp) {
  VESK_REQUIRE_ISOLATED_NETWORK();
  const std::string iface = std::getenv("VESK_TEST_IFACE");
  // Runs ip afresh on each call, so every check sees the state at that moment. The brief format
  // puts the state in its own column, hence the spaces around UP and DOWN.
  auto state = [&] { return runProgram({"ip", "-br", "-4", "addr", "show", "dev", iface}).out; };
  EXPECT_NE(state().find("198.18.0.1/24"), std::string::npos) << state();
  EXPECT_NE(state().find(" UP "), std::string::npos) << state();
  setInterfaceUp(false);
  // EXPECT, not ASSERT: a failed check must not leave the test before the interface is brought up
  // again.
  EXPECT_NE(state().find(" DOWN "), std::string::npos) << state();
  setInterfaceUp(true);
  EXPECT_NE(state().find(" UP "), std::string::npos) << state();
}

TEST(Isolation, ProxyVariablesAreGoneAndFoldersAreThrowAway) {
  for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "all_proxy", "auto_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "NO_PROXY", "ALL_PROXY", "AUTO_PROXY"}) {
    EXPECT_EQ(std::getenv(name), nullptr) << name;
  }
  const auto run = TestHome::runDir();
  for (const auto& folder :
       {TestHome::home(), TestHome::dataHome(), TestHome::configHome(), TestHome::cacheHome(),
        TestHome::runtimeDir(), TestHome::tmpDir(), TestHome::commonDataDir()}) {
    // rfind with position 0 tries only the start of the string, so 0 means that the folder's path
    // begins with the run folder's.
    EXPECT_EQ(folder.string().rfind(run.string(), 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  }
  struct stat info {};
  ASSERT_EQ(::stat(TestHome::runtimeDir().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Isolation, ReadOnlyFileCannotBeWrittenEvenAsRoot) {
  const auto file = TestHome::makeTempDir("readonly") / "fixed.txt";
  writeFile(file, "before");
  makeReadOnly(file);
  errno = 0;
  FILE* handle = std::fopen(file.c_str(), "w");
  EXPECT_EQ(handle, nullptr) << "a read-only file was opened for writing";
  if (handle != nullptr) std::fclose(handle);
  EXPECT_EQ(errno, EACCES);
  // Mode "w" empties a file on opening, so the old text also shows that no open got through.
  EXPECT_EQ(readFile(file), "before");
}

}  // namespace
}  // namespace vesk::testbench

/*
 * Reads the test run's settings from environment variables and offers the file and network helpers
 * built on them. The folder getters throw when their variable is unset, so a test started without
 * the wrapper fails with a hint instead of using some default place. The helpers that change the
 * network first check for the isolated one.
 */
#include <testbench/environment.h>
#include <testbench/process.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesk::testbench {
namespace {

// Unset and empty variables both give an empty string, and callers treat them alike.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path folder(const char* name) {
  auto value = variable(name);
  if (value.empty())
    throw std::runtime_error(std::string(name) + " is not set: run the test through tests/support/isolate");
  return value;
}

}  // namespace

// Any value but exactly "1" counts as not available.
bool isolatedNetworkAvailable() { return variable("VESK_TEST_NETNS") == "1"; }

std::string isolatedNetworkUnavailableReason() {
  if (isolatedNetworkAvailable()) return {};
  auto reason = variable("VESK_TEST_NETNS_REASON");
  return reason.empty() ? "not run through tests/support/isolate" : reason;
}

bool skipsAreFailures() { return variable("CI") == "true"; }

std::filesystem::path TestHome::runDir() { return folder("VESK_TEST_RUN_DIR"); }
std::filesystem::path TestHome::home() { return folder("HOME"); }
std::filesystem::path TestHome::dataHome() { return folder("XDG_DATA_HOME"); }
std::filesystem::path TestHome::configHome() { return folder("XDG_CONFIG_HOME"); }
std::filesystem::path TestHome::cacheHome() { return folder("XDG_CACHE_HOME"); }
std::filesystem::path TestHome::runtimeDir() { return folder("XDG_RUNTIME_DIR"); }
std::filesystem::path TestHome::tmpDir() { return folder("TMPDIR"); }
std::filesystem::path TestHome::commonDataDir() { return folder("VESK_COMMON_DATA_DIR"); }

// The counter is shared by all prefixes and is atomic, so threads of one process get different
// numbers. The folder is not removed here.
std::filesystem::path TestHome::makeTempDir(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    auto path = tmpDir() / (prefix + "." + std::to_string(counter++));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
    // create_directory returns false without an error when the folder already exists, for example
    // from another process. The loop then moves on, say from "proxy.0" to "proxy.1"; a real error
    // ends it.
    if (error) throw std::runtime_error("cannot make " + path.string() + ": " + error.message());
  }
}

void makeReadOnly(const std::filesystem::path& path) {
  const bool isFolder = std::filesystem::is_directory(path);
  // A folder keeps its execute bits, without which its entries could not be reached.
  if (::chmod(path.c_str(), isFolder ? 0555 : 0444) != 0) {
    throw std::runtime_error("chmod " + path.string() + ": " + std::strerror(errno));
  }
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show up only here; the check has to come after
  // it.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file inserts nothing and sets the fail bit on the string stream, yet str() still
  // returns an empty string as wanted.
  bytes << in.rdbuf();
  return bytes.str();
}

void setInterfaceUp(bool up) {
  // Checked before the command runs, so that no interface outside the isolated network is
  // switched.
  if (!isolatedNetworkAvailable()) throw std::runtime_error("setInterfaceUp needs the isolated network");
  auto result = runProgram({"ip", "link", "set", folder("VESK_TEST_IFACE").string(), up ? "up" : "down"});
  if (!result.succeeded()) throw std::runtime_error("ip link set: " + result.err);
}

void addHostName(const std::string& name, const std::string& address) {
  if (!isolatedNetworkAvailable()) throw std::runtime_error("addHostName needs the isolated network");
  // Appends, so earlier entries stay. folder() merely returns the variable as a path, here that of
  // a file.
  std::ofstream hosts(folder("VESK_TEST_HOSTS_FILE"), std::ios::app);
  hosts << address << ' ' << name << '\n';
  hosts.close();
  if (!hosts) throw std::runtime_error("cannot add " + name + " to the hosts file");
}

}  // namespace vesk::testbench

// What the isolation wrapper (tests/support/isolate) set up for this test
// process: the private network, the throw-away folders, the hosts file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vesk::testbench {

/// True when the process runs in the wrapper's private network namespace.
bool isolatedNetworkAvailable();
/// Why the private network is unavailable; empty when it is available.
std::string isolatedNetworkUnavailableReason();
/// True with CI=true: a test that cannot run must fail rather than skip.
bool skipsAreFailures();

/// The throw-away folders the wrapper made; each exists and is empty at start.
struct TestHome {
  static std::filesystem::path runDir();         ///< holds all of the below
  static std::filesystem::path home();           ///< $HOME, mode 0700
  static std::filesystem::path dataHome();       ///< $XDG_DATA_HOME
  static std::filesystem::path configHome();     ///< $XDG_CONFIG_HOME
  static std::filesystem::path cacheHome();      ///< $XDG_CACHE_HOME
  static std::filesystem::path runtimeDir();     ///< $XDG_RUNTIME_DIR, mode 0700
  static std::filesystem::path tmpDir();         ///< $TMPDIR
  static std::filesystem::path commonDataDir();  ///< $VESK_COMMON_DATA_DIR
  /// A new empty folder under tmpDir() whose name starts with `prefix`.
  static std::filesystem::path makeTempDir(const std::string& prefix);
};

/// Makes a file (mode 0444) or folder (mode 0555) read-only. Under the wrapper
/// this binds root too, because the wrapper drops root's override.
void makeReadOnly(const std::filesystem::path& path);
/// Writes `bytes` to `path`, replacing it; throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
/// The whole file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Brings the wrapper's veth end (VESK_TEST_IFACE) down or up, for tests of a
/// machine with only loopback. Throws std::runtime_error when `ip` fails.
void setInterfaceUp(bool up);
/// Makes `name` resolve to `address` from now on, through /etc/hosts.
void addHostName(const std::string& name, const std::string& address = "127.0.0.1");

}  // namespace vesk::testbench

/// Skips the test, with the reason, when the private network is unavailable;
/// with CI=true it fails instead. Use at the top of a test body or SetUp().
#define VESK_REQUIRE_ISOLATED_NETWORK()                                        \
  do {                                                                         \
    if (!::vesk::testbench::isolatedNetworkAvailable()) {                      \
      if (::vesk::testbench::skipsAreFailures()) {                             \
        FAIL() << "isolated network unavailable (a skip fails with CI=true): " \
               << ::vesk::testbench::isolatedNetworkUnavailableReason();       \
      }                                                                        \
      GTEST_SKIP() << "isolated network unavailable: "                         \
                   << ::vesk::testbench::isolatedNetworkUnavailableReason();   \
    }                                                                          \
  } while (false)

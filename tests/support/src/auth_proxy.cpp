/*
 * Runs tinyproxy as a child process on a loopback port, with Basic credentials if a user is given.
 * The constructor writes a configuration file into a fresh temporary folder, starts the proxy and
 * returns once its log reports that it accepts connections. That same log is what log() later
 * hands to tests.
 */
#include <testbench/auth_proxy.h>
#include <testbench/environment.h>

#include <stdexcept>

namespace vesk::testbench {
namespace {

std::string configuration(unsigned short port, const std::filesystem::path& log, const std::string& user,
                          const std::string& password) {
  // No ConnectPort line: CONNECT is allowed to every port.
  std::string text = "Port " + std::to_string(port) +
                     "\nListen 127.0.0.1\nTimeout 30\nMaxClients 64\nLogLevel Info\nLogFile \"" +
                     log.string() + "\"\n";
  // An empty user leaves the proxy open to all clients, and the password is then ignored.
  if (!user.empty()) text += "BasicAuth " + user + " " + password + "\n";
  return text;
}

}  // namespace

AuthProxy::AuthProxy(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)), folder_(TestHome::makeTempDir("proxy")) {
  // The credentials go unquoted into a line split at blanks, so a blank inside one would shift the
  // fields.
  if (user_.find_first_of(" \t\n\"") != std::string::npos ||
      password_.find_first_of(" \t\n\"") != std::string::npos) {
    throw std::invalid_argument(
        "AuthProxy: the configuration file cannot hold blanks or quotes in credentials");
  }
  const auto config = folder_ / "tinyproxy.conf";
  // Another process may take the free port first: then tinyproxy ends and a new port is tried.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = freePort();
    // A log for each attempt keeps the start message of one process from being taken for that of
    // the next.
    log_ = folder_ / ("tinyproxy." + std::to_string(attempt) + ".log");
    writeFile(config, configuration(port_, log_, user_, password_));
    ChildProcess::Options options;
    options.stderrFile = (folder_ / "stderr.log").string();
    options.stdoutFile = options.stderrFile;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"tinyproxy", "-d", "-c", config.string()}, options);
    auto listening = [&] {
      std::error_code error;
      return std::filesystem::exists(log_, error) && log().find("Accepting connections") != std::string::npos;
    };
    // The wait also ends when the child dies, so listening() is asked again to tell success from
    // an early exit.
    if (waitUntil([&] { return listening() || !process_->running(); }) && listening()) return;
    process_.reset();
  }
  throw std::runtime_error("tinyproxy did not start; see " + folder_.string());
}

AuthProxy::~AuthProxy() = default;

std::string AuthProxy::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string AuthProxy::log() const {
  std::error_code error;
  if (!std::filesystem::exists(log_, error)) return {};
  return readFile(log_);
}

}  // namespace vesk::testbench

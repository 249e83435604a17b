// A real authenticating HTTP proxy (tinyproxy) run by the test.
#pragma once

#include <testbench/process.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vesk::testbench {

class AuthProxy {
 public:
  /// Starts tinyproxy on 127.0.0.1 and a free port, demanding Basic `user` and
  /// `password` (empty user: no authentication), allowing CONNECT to any port.
  /// Blocks until it accepts connections; throws std::runtime_error otherwise.
  AuthProxy(std::string user, std::string password);
  ~AuthProxy();
  AuthProxy(const AuthProxy&) = delete;
  AuthProxy& operator=(const AuthProxy&) = delete;

  unsigned short port() const { return port_; }
  /// "http://127.0.0.1:PORT"
  std::string url() const;
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  /// What tinyproxy logged so far (connections, requests, refusals).
  std::string log() const;
  const std::filesystem::path& logFile() const { return log_; }

 private:
  std::string user_;
  std::string password_;
  std::filesystem::path folder_;
  std::filesystem::path log_;
  std::unique_ptr<ChildProcess> process_;
  unsigned short port_ = 0;
};

}  // namespace vesk::testbench

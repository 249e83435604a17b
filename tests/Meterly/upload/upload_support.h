#pragma once
// Shared by the upload's end-to-end tests: the usage receiver stand-in, the
// library's configuration, planted transcripts.

#include <testbench/testbench.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace upload_test {

/// The usage receiver stand-in (tests/support/services/usage_receiver.py),
/// reachable as https://usage.vesk.test:<port> (or http:// without a certificate).
class UsageReceiver {
 public:
  UsageReceiver(std::vector<std::string> replies, const vesk::testbench::ServerCertificate* certificate);
  ~UsageReceiver();
  unsigned short port() const { return port_; }
  /// "usage.vesk.test:<port>", the receiving host setting's value.
  std::string host() const;
  /// Requests recorded so far.
  std::size_t count() const;
  bool waitForCount(std::size_t n,
                    vesk::testbench::Milliseconds deadline = vesk::testbench::Milliseconds(20000)) const;
  /// The text fields of request `i`, in the order received.
  std::vector<std::pair<std::string, std::string>> fields(std::size_t i) const;
  std::map<std::string, std::string> summary(std::size_t i) const;
  /// The bytes of archive entry `name` of request `i`.
  std::string entry(std::size_t i, const std::string& name) const;
  std::vector<std::string> entryNames(std::size_t i) const;

 private:
  std::filesystem::path folder(std::size_t i) const;
  std::filesystem::path record_;
  std::unique_ptr<vesk::testbench::ChildProcess> process_;
  unsigned short port_ = 0;
};

/// Writes the machine configuration file: the receiving host "https://<host>/LARKReceiver",
/// quick checks and logging, plus `extra`.
void WriteMachineConfig(const std::string& host, const std::map<std::string, std::string>& extra = {});

/// The files of the usage data folder's product folders and the payload archives left there.
std::vector<std::filesystem::path> ZipFilesLeft();

}  // namespace upload_test

#include "upload_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../data/helpers.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;

namespace upload_test {

UsageReceiver::UsageReceiver(std::vector<std::string> replies, const ServerCertificate* certificate) {
  record_ = TestHome::makeTempDir("received");
  std::vector<std::string> argv = {"/usr/bin/python3", USAGE_RECEIVER, "--record", record_.string()};
  if (certificate) {
    argv.insert(argv.end(),
                {"--cert", certificate->certificate.string(), "--key", certificate->key.string()});
  }
  for (const std::string& reply : replies) argv.insert(argv.end(), {"--reply", reply});
  ChildProcess::Options options;
  options.pipeStdin = true;
  options.pipeStdout = true;
  process_ = std::make_unique<ChildProcess>(argv, options);
  std::optional<std::string> line = process_->readLine();
  if (!line || line->rfind("port ", 0) != 0) throw std::runtime_error("usage receiver did not start");
  port_ = static_cast<unsigned short>(std::stoi(line->substr(5)));
}

UsageReceiver::~UsageReceiver() { process_->stop(Milliseconds(500)); }

std::string UsageReceiver::host() const { return "usage.vesk.test:" + std::to_string(port_); }

fs::path UsageReceiver::folder(std::size_t i) const {
  char name[16];
  std::snprintf(name, sizeof name, "%06zu", i);
  return record_ / name;
}

std::size_t UsageReceiver::count() const {
  std::size_t n = 0;
  while (fs::is_directory(folder(n))) ++n;
  return n;
}

bool UsageReceiver::waitForCount(std::size_t n, Milliseconds deadline) const {
  return waitUntil([&] { return count() >= n; }, deadline);
}

std::vector<std::pair<std::string, std::string>> UsageReceiver::fields(std::size_t i) const {
  std::vector<std::pair<std::string, std::string>> result;
  std::istringstream lines(readFile(folder(i) / "fields.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    result.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return result;
}

std::map<std::string, std::string> UsageReceiver::summary(std::size_t i) const {
  std::map<std::string, std::string> result;
  std::istringstream lines(readFile(folder(i) / "summary.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    result[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

std::string UsageReceiver::entry(std::size_t i, const std::string& name) const {
  return readFile(folder(i) / "entries" / name);
}

std::vector<std::string> UsageReceiver::entryNames(std::size_t i) const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder(i) / "entries", error))
    names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteMachineConfig(const std::string& host, const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> values = {{"ReceivingHost", "https://" + host + "/LARKReceiver"},
                                               {"CommunicationCheckTime", "0"},
                                               {"CommunicationTimeOut", "3000"},
                                               {"CommunicationRetryWaitTime", "0"},
                                               {"EnableLogging", "1"},
                                               {"LogLevel", "5"}};
  for (const auto& [key, value] : extra) values[key] = value;
  meterly_test::WriteConfig(meterly_test::CommonFolder() / "ProdInd_UserInd.cur", "PROD_IND_USER_IND",
                            values);
}

std::vector<fs::path> ZipFilesLeft() {
  std::vector<fs::path> zips;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(meterly_test::UserFolder(), error))
    if (item.path().extension() == ".zip") zips.push_back(item.path());
  return zips;
}

}  // namespace upload_test

#include "helpers.h"

#include <platform/folders.h>
#include <platform/settings.h>
#include <testbench/environment.h>

#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

namespace fs = std::filesystem;

namespace meterly_test {

namespace {
std::string Key() { return vesk::platform::setting(vesk::platform::Setting::USAGE_SCRAMBLE_KEY); }

std::string Xor(const std::string& bytes) {
  std::string key = Key(), out = bytes;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}
}  // namespace

fs::path UserFolder() { return vesk::platform::userDataFolder() / "Tarnwick" / "METERLY"; }
fs::path CommonFolder() { return vesk::platform::commonDataFolder() / "Tarnwick" / "METERLY"; }

fs::path TranscriptsFolder(const std::string& productLine, const std::string& release) {
  return UserFolder() / (productLine + "_" + release) / "Transcripts";
}

std::vector<fs::path> Transcripts(const std::string& productLine, const std::string& release) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(TranscriptsFolder(productLine, release), error), end; !error && it != end;
       it.increment(error))
    if (it->path().extension() == ".utt") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string ScrambledConfigText(const std::string& plain) { return Xor(plain); }

std::string Unscrambled(const fs::path& file) { return Xor(vesk::testbench::readFile(file)); }

std::map<std::string, std::string> ConfigValues(const fs::path& file, bool plain) {
  std::string text = plain ? vesk::testbench::readFile(file) : Unscrambled(file);
  TiXmlDocument document;
  document.Parse(text.c_str());
  std::map<std::string, std::string> values;
  if (!document.RootElement()) return values;
  for (auto* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
    if (e->FirstAttribute()) values[e->Value()] = e->FirstAttribute()->Value();
  return values;
}

void WriteConfig(const fs::path& file, const std::string& root,
                 const std::map<std::string, std::string>& values, bool plain) {
  std::ostringstream text;
  text << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<" << root << " version=\"0.0.0.0\">\r\n";
  for (const auto& [key, value] : values) text << "    <" << key << " value=\"" << value << "\" />\r\n";
  text << "</" << root << ">\r\n";
  fs::create_directories(file.parent_path());
  vesk::testbench::writeFile(file, plain ? text.str() : Xor(text.str()));
}

std::unique_ptr<vesk::testbench::ChildProcess> HoldLockFile(const fs::path& lockFile, int uid) {
  std::vector<std::string> argv;
  if (uid >= 0)
    argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
            "--clear-groups"};
  for (const char* part : {"/usr/bin/flock", "-x"}) argv.push_back(part);
  argv.push_back(lockFile.string());
  for (const char* part : {"/bin/sh", "-c", "echo held; exec sleep 600"}) argv.push_back(part);
  vesk::testbench::ChildProcess::Options options;
  options.pipeStdout = true;
  auto holder = std::make_unique<vesk::testbench::ChildProcess>(argv, options);
  if (holder->readLine() != std::optional<std::string>("held"))
    throw std::runtime_error("flock did not take " + lockFile.string());
  return holder;
}

bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                    const std::function<void()>& unblock) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(limit) == std::future_status::ready) return true;
  unblock();
  done.wait();
  return false;
}

}  // namespace meterly_test

#pragma once
// Shared by the usage-data tests: the library's folders in the bench's home,
// reading transcripts and configuration files back.

#include <testbench/process.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace meterly_test {

std::filesystem::path UserFolder();    ///< <data home>/Tarnwick/METERLY
std::filesystem::path CommonFolder();  ///< <common data>/Tarnwick/METERLY
std::filesystem::path TranscriptsFolder(const std::string& productLine, const std::string& release);
std::vector<std::filesystem::path> Transcripts(const std::string& productLine, const std::string& release);

/// `plain` scrambled with the library's key, as a configuration file is stored.
std::string ScrambledConfigText(const std::string& plain);
/// The file's bytes unscrambled with the library's key.
std::string Unscrambled(const std::filesystem::path& file);
/// The values of a configuration file (scrambled unless `plain`).
std::map<std::string, std::string> ConfigValues(const std::filesystem::path& file, bool plain = false);
/// Writes a configuration file of `root` holding `values`, scrambled unless `plain`.
void WriteConfig(const std::filesystem::path& file, const std::string& root,
                 const std::map<std::string, std::string>& values, bool plain = false);

/// A process that holds the flock of `lockFile` (created when missing) until
/// it is destroyed, as the user `uid` when given. Started once it holds it.
std::unique_ptr<vesk::testbench::ChildProcess> HoldLockFile(const std::filesystem::path& lockFile,
                                                            int uid = -1);

/// Runs `work` on a thread; true when it ends within `limit`. Otherwise calls
/// `unblock` (which must let it end), waits for it and answers false.
bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                    const std::function<void()>& unblock);

}  // namespace meterly_test

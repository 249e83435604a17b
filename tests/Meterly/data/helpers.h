#pragma once
// Shared by the usage-data tests: the library's folders in the bench's home,
// reading transcripts and configuration files back.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace meterly_test {

std::filesystem::path UserFolder();    ///< <data home>/Tarnwick/METERLY
std::filesystem::path CommonFolder();  ///< <common data>/Tarnwick/METERLY
std::filesystem::path TranscriptsFolder(const std::string& productLine, const std::string& release);
std::vector<std::filesystem::path> Transcripts(const std::string& productLine, const std::string& release);

/// The file's bytes unscrambled with the library's key.
std::string Unscrambled(const std::filesystem::path& file);
/// The values of a configuration file (scrambled unless `plain`).
std::map<std::string, std::string> ConfigValues(const std::filesystem::path& file, bool plain = false);
/// Writes a configuration file of `root` holding `values`, scrambled unless `plain`.
void WriteConfig(const std::filesystem::path& file, const std::string& root,
                 const std::map<std::string, std::string>& values, bool plain = false);

}  // namespace meterly_test

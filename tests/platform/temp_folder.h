#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <platform/folders.h>

#include <filesystem>
#include <system_error>

namespace vesk::platform::test {

class TempFolder {
 public:
  TempFolder() : path_(createUniquePrivateFolder(std::filesystem::temp_directory_path(), "vesk-test-")) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vesk::platform::test

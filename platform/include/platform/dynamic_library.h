#pragma once
// Loading a shared library at run time and finding a function in it.
//
// Thread-safe, does not throw; loading runs the library's initialisers and
// unloading its finalisers, which may block as long as they do.

#include <filesystem>
#include <string>

namespace vesk::platform {

/// A loaded shared library; unloads it when destroyed (unless released).
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  /// Loads `path` with all its symbols resolved now; check loaded() and error().
  explicit DynamicLibrary(const std::filesystem::path& path);
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  /// The loader's message for the last failure; empty after success.
  const std::string& error() const { return error_; }
  /// The address of the symbol `name`, or null.
  void* symbol(const char* name);
  /// Unloads now; true when the loader reported success.
  bool unload();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace vesk::platform

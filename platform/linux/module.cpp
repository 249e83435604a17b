#include <platform/module.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <dlfcn.h>
#include <link.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

fs::path programPath() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

/// The loader's entry for the module that contains `address`; null when none does.
link_map* moduleEntry(const void* address, Dl_info& info) {
  void* entry = nullptr;
  if (!address || dladdr1(address, &info, &entry, RTLD_DL_LINKMAP) == 0) return nullptr;
  return static_cast<link_map*>(entry);
}

/// The program's own entry has an empty name; every loaded library has one.
bool isProgram(const link_map* entry) { return !entry->l_name || entry->l_name[0] == '\0'; }

/// The file the kernel has mapped at `address`, as an absolute path; empty when
/// the mapping has no file or the file was removed since.
fs::path mappedFile(const void* address) {
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::string permissions, offset, device, inode, path;
    fields >> std::hex >> start >> dash >> end >> permissions >> offset >> device >> inode;
    if (!fields || dash != '-' || wanted < start || wanted >= end) continue;
    std::getline(fields >> std::ws, path);
    if (path.empty() || path[0] != '/' || path.find(" (deleted)") != std::string::npos) return {};
    return fs::path(path);
  }
  return {};
}

}  // namespace

fs::path modulePath(const void* address) {
  Dl_info info{};
  const link_map* entry = moduleEntry(address, info);
  if (!entry) return {};
  // The program's entry carries argv[0] or nothing, not a usable path.
  if (isProgram(entry)) return programPath();
  fs::path name(entry->l_name);
  // A library loaded by a relative name keeps that name, which the current
  // folder no longer explains once it changes: the mapping knows the file.
  if (!name.is_absolute()) name = mappedFile(address);
  if (name.empty()) return {};
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(name, error);
  return error ? name : canonical;
}

fs::path currentModulePath() { return modulePath(reinterpret_cast<const void*>(&currentModulePath)); }

bool keepCurrentModuleLoaded() {
  Dl_info info{};
  link_map* self = moduleEntry(reinterpret_cast<const void*>(&keepCurrentModuleLoaded), info);
  if (!self) return false;
  // The program itself is never unloaded.
  if (isProgram(self)) return true;
  // RTLD_NOLOAD finds a module already mapped: first by the name it was loaded
  // by, whatever the current folder is now, then by the identity of its file.
  // Only a handle that is this very module counts. RTLD_NODELETE makes every
  // later dlclose() leave it in place; the references taken here are never dropped.
  const std::string loadedName = self->l_name;
  for (const std::string& name : {loadedName, mappedFile(info.dli_fbase).string()}) {
    if (name.empty()) continue;
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) continue;
    if (handle != static_cast<void*>(self)) {
      dlclose(handle);
      continue;
    }
    return dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == handle;
  }
  return false;
}

}  // namespace vesk::platform

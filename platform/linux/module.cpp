#include <platform/module.h>

#include <system_error>

#include <dlfcn.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

fs::path programPath() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

}  // namespace

fs::path modulePath(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
  fs::path name(info.dli_fname);
  // The program's own entry carries argv[0] or nothing, not a usable path.
  if (!name.is_absolute()) return programPath();
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(name, error);
  return error ? name : canonical;
}

fs::path currentModulePath() { return modulePath(reinterpret_cast<const void*>(&currentModulePath)); }

bool keepCurrentModuleLoaded() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&keepCurrentModuleLoaded), &info) == 0 || !info.dli_fname)
    return false;
  // RTLD_NOLOAD finds the module already mapped; RTLD_NODELETE makes every
  // later dlclose() leave it in place. The reference taken here is never dropped.
  if (info.dli_fname[0] == '/' && dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) return true;
  // The program itself is never unloaded.
  return currentModulePath() == programPath();
}

}  // namespace vesk::platform

/*
 * Owns one dlopen() handle and keeps the last error text beside it; moving passes the handle on,
 * so that one object closes it.
 */
#include <platform/dynamic_library.h>

#include <dlfcn.h>

#include <utility>

namespace vesk::platform {

DynamicLibrary::DynamicLibrary(const std::filesystem::path& path) {
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols from resolving those of libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* message = dlerror();
    error_ = message ? message : "cannot load";
  }
}

DynamicLibrary::~DynamicLibrary() { unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    unload();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

void* DynamicLibrary::symbol(const char* name) {
  if (!handle_ || !name) return nullptr;
  // Clears any older error: a symbol's address may be null, so only a message after dlsym() proves
  // failure.
  dlerror();
  void* address = dlsym(handle_, name);
  const char* message = dlerror();
  error_ = message ? message : "";
  return message ? nullptr : address;
}

bool DynamicLibrary::unload() {
  if (!handle_) return true;
  bool ok = dlclose(handle_) == 0;
  // Dropped even when dlclose() fails, so a later unload() or the destructor does not close it
  // again.
  handle_ = nullptr;
  if (!ok) {
    const char* message = dlerror();
    error_ = message ? message : "cannot unload";
  }
  return ok;
}

}  // namespace vesk::platform

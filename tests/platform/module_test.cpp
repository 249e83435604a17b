#include <platform/module.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <dlfcn.h>
#include <gnu/libc-version.h>

namespace fs = std::filesystem;
using namespace vesk::platform;

namespace {

using Probe = bool (*)();
using PathProbe = const char* (*)();

bool loaded(const char* path) {
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST(ModulePath, NamesTheLibraryThatHoldsAnAddress) {
  const fs::path libc = modulePath(reinterpret_cast<const void*>(&gnu_get_libc_version));
  EXPECT_TRUE(libc.is_absolute()) << libc;
  EXPECT_NE(libc.filename().string().find("libc"), std::string::npos) << libc;
  EXPECT_EQ(currentModulePath(), fs::read_symlink("/proc/self/exe"));
  EXPECT_TRUE(modulePath(nullptr).empty());
  static int notCode = 0;
  EXPECT_EQ(modulePath(&notCode), currentModulePath());
}

TEST(ModulePath, ALoadedModuleKnowsItsOwnPath) {
  void* handle = ::dlopen(PLATFORM_MODULE_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  auto ownPath = reinterpret_cast<PathProbe>(::dlsym(handle, "probeOwnPath"));
  ASSERT_NE(ownPath, nullptr);
  EXPECT_EQ(fs::path(ownPath()), fs::canonical(PLATFORM_MODULE_PROBE));
  ::dlclose(handle);
}

TEST(KeepLoaded, AModuleLoadedByARelativeNameIsPinnedAndKnowsItsPath) {
  const fs::path module = fs::canonical(PLATFORM_MODULE_PROBE);
  const fs::path before = fs::current_path();
  fs::current_path(module.parent_path());
  void* handle = ::dlopen(("./" + module.filename().string()).c_str(), RTLD_NOW | RTLD_LOCAL);
  // The host may change its folder afterwards: the name it used explains nothing then.
  fs::current_path("/");
  ASSERT_NE(handle, nullptr) << ::dlerror();
  auto keep = reinterpret_cast<Probe>(::dlsym(handle, "probeKeepLoaded"));
  auto ownPath = reinterpret_cast<PathProbe>(::dlsym(handle, "probeOwnPath"));
  ASSERT_NE(keep, nullptr);
  ASSERT_NE(ownPath, nullptr);
  EXPECT_EQ(fs::path(ownPath()), module);
  EXPECT_TRUE(keep());
  ::dlclose(handle);
  EXPECT_TRUE(loaded(module.c_str())) << "the unload took the module away";
  fs::current_path(before);
}

// Runs last in this file: the module stays in the process afterwards.
TEST(KeepLoaded, APinnedModuleOutlivesItsUnload) {
  void* handle = ::dlopen(PLATFORM_MODULE_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  ::dlclose(handle);
  EXPECT_FALSE(loaded(PLATFORM_MODULE_PROBE)) << "without pinning, the unload takes the module away";

  handle = ::dlopen(PLATFORM_MODULE_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  auto keep = reinterpret_cast<Probe>(::dlsym(handle, "probeKeepLoaded"));
  ASSERT_NE(keep, nullptr);
  EXPECT_TRUE(keep());
  EXPECT_TRUE(keep()) << "pinning twice";
  ::dlclose(handle);
  EXPECT_TRUE(loaded(PLATFORM_MODULE_PROBE));
  EXPECT_TRUE(keepCurrentModuleLoaded()) << "the program itself";
}

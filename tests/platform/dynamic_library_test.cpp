/*
 * Loads a small probe module through DynamicLibrary, calls into it and unloads it, then checks how
 * a missing file is reported. Whether the module is really mapped is asked of the dynamic loader
 * itself.
 */
#include <platform/dynamic_library.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vesk::platform;

namespace {

bool mapped(const char* path) {
  // RTLD_NOLOAD does not map the file, but a successful call still takes a reference. Without the
  // dlclose the probe would stay mapped after unload() and the last check below would fail.
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST(DynamicLibrary, LoadsFindsAndUnloads) {
  {
    DynamicLibrary library(PLATFORM_DYNAMIC_PROBE);
    ASSERT_TRUE(library.loaded()) << library.error();
    EXPECT_TRUE(mapped(PLATFORM_DYNAMIC_PROBE));
    auto answer = reinterpret_cast<int (*)()>(library.symbol("dynamicProbeAnswer"));
    ASSERT_NE(answer, nullptr) << library.error();
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("noSuchSymbol"), nullptr);
    EXPECT_FALSE(library.error().empty());
    EXPECT_TRUE(library.unload());
    EXPECT_FALSE(library.loaded());
  }
  EXPECT_FALSE(mapped(PLATFORM_DYNAMIC_PROBE));
}

TEST(DynamicLibrary, ReportsAMissingFile) {
  DynamicLibrary library("/nonexistent/libnothing.so");
  EXPECT_FALSE(library.loaded());
  EXPECT_NE(library.error().find("libnothing"), std::string::npos) << library.error();
  EXPECT_EQ(library.symbol("anything"), nullptr);
}

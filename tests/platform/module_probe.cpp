// A loadable module for the module tests: it pins itself when asked.
#include <platform/module.h>

#include <string>

extern "C" __attribute__((visibility("default"))) bool probeKeepLoaded() {
  return vesk::platform::keepCurrentModuleLoaded();
}

extern "C" __attribute__((visibility("default"))) const char* probeOwnPath() {
  static const std::string path = vesk::platform::currentModulePath().string();
  return path.c_str();
}

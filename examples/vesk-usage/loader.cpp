// vesk-usage-loader: loads a host module that uses the usage library, runs it,
// and unloads it again, as a host with plug-ins does.
//
//   vesk-usage-loader [--rounds N] [--cycles N] [--no-cleanup] [--register-only] [--module PATH]

#include <platform/dynamic_library.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "command_line.h"

namespace {

// Whether the usage library is still mapped into this process.
bool UsageLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libMeterly.so") != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1, cycles = 2, cleanUp = 1;
  bool registerOnly = false;
  const char* module = VESK_USAGE_PLUGIN;
  const char* const program = "vesk-usage-loader";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::puts(
          "usage: vesk-usage-loader [--rounds N] [--cycles N] [--no-cleanup] [--register-only] [--module "
          "PATH]\n"
          "Loads the module, runs the usage life cycle N times in it (0: none), unloads it;\n"
          "--no-cleanup leaves the library running before the unload, --register-only\n"
          "only registers a host callback. --version prints the version.");
      return 0;
    } else if (vesk::examples::isVersion(program, argv[i])) {
      return 0;
    } else if (!std::strcmp(argv[i], "--rounds")) {
      rounds = static_cast<int>(vesk::examples::numberValue(
          program, "--rounds", vesk::examples::optionValue(program, argc, argv, i), 0, 100000));
    } else if (!std::strcmp(argv[i], "--cycles")) {
      cycles = static_cast<int>(vesk::examples::numberValue(
          program, "--cycles", vesk::examples::optionValue(program, argc, argv, i), 0, 100000));
    } else if (!std::strcmp(argv[i], "--no-cleanup")) {
      cleanUp = 0;
    } else if (!std::strcmp(argv[i], "--register-only")) {
      registerOnly = true;
    } else if (!std::strcmp(argv[i], "--module")) {
      module = vesk::examples::optionValue(program, argc, argv, i);
    } else {
      vesk::examples::unknownOption(program, argv[i]);
    }
  }
  for (int round = 0; round < rounds; ++round) {
    vesk::platform::DynamicLibrary library(module);
    if (!library.loaded()) {
      std::fprintf(stderr, "vesk-usage-loader: %s\n", library.error().c_str());
      return 1;
    }
    auto run = reinterpret_cast<int (*)(int, int)>(library.symbol("vesk_usage_run"));
    auto registerCallback = reinterpret_cast<int (*)()>(library.symbol("vesk_usage_register"));
    if (!run || !registerCallback) {
      std::fprintf(stderr, "vesk-usage-loader: %s\n", library.error().c_str());
      return 1;
    }
    if (int result = registerOnly ? registerCallback() : run(cycles, cleanUp)) {
      std::fprintf(stderr, "vesk-usage-loader: round %d answered %d\n", round + 1, result);
      return 1;
    }
    if (!library.unload()) {
      std::fprintf(stderr, "vesk-usage-loader: %s\n", library.error().c_str());
      return 1;
    }
    if (UsageLibraryMapped()) {
      std::fprintf(stderr, "vesk-usage-loader: the usage library stayed loaded after the unload\n");
      return 3;
    }
  }
  std::printf("%d rounds done\n", rounds);
  return 0;
}

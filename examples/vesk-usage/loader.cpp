// vesk-usage-loader: loads a host module that uses the usage library, runs it,
// and unloads it again, as a host with plug-ins does.
//
//   vesk-usage-loader [--rounds N] [--cycles N] [--no-cleanup] [--register-only] [--module PATH]

#include <platform/dynamic_library.h>

#include <cstdio>
#include <cstdlib>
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
  using vesk::examples::kFirstOption;
  enum { Rounds = kFirstOption, Cycles, NoCleanup, RegisterOnly, Module };
  const option options[] = {
      {"rounds", required_argument, nullptr, Rounds},
      {"cycles", required_argument, nullptr, Cycles},
      {"no-cleanup", no_argument, nullptr, NoCleanup},
      {"register-only", no_argument, nullptr, RegisterOnly},
      {"module", required_argument, nullptr, Module},
      vesk::examples::kHelpOption,
      vesk::examples::kVersionOption,
      {nullptr, 0, nullptr, 0},
  };
  for (int found; (found = vesk::examples::nextOption(program, argc, argv, options)) != -1;) {
    switch (found) {
      case vesk::examples::kHelp:
        std::puts(
            "usage: vesk-usage-loader [--rounds N] [--cycles N] [--no-cleanup] [--register-only] [--module "
            "PATH]\n"
            "Loads the module, runs the usage life cycle N times in it (0: none), unloads it;\n"
            "--no-cleanup leaves the library running before the unload, --register-only\n"
            "only registers a host callback. -h, --help prints this text; --version prints\n"
            "the version.");
        return 0;
      case vesk::examples::kVersion:
        vesk::examples::printVersion(program);
        return 0;
      case Rounds:
        rounds = static_cast<int>(vesk::examples::numberValue(program, "--rounds", optarg, 0, 100000));
        break;
      case Cycles:
        cycles = static_cast<int>(vesk::examples::numberValue(program, "--cycles", optarg, 0, 100000));
        break;
      case NoCleanup:
        cleanUp = 0;
        break;
      case RegisterOnly:
        registerOnly = true;
        break;
      case Module:
        module = optarg;
        break;
    }
  }
  if (optind < argc) vesk::examples::unexpectedArgument(program, argv[optind]);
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

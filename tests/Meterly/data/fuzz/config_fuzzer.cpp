// libFuzzer entry point for the configuration files' text: any bytes a
// damaged or hostile file may hold, read, range-checked and saved onto as each
// of the three files. Built by scripts/fuzz-config-files with clang; the
// corpus beside this file is replayed by the tests in every build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config_fuzz_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!meterly_test::ReadAndSaveConfigText(std::string_view(reinterpret_cast<const char*>(data), size)))
    std::abort();
  return 0;
}

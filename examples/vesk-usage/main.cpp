// vesk-usage: a host product's life cycle with the usage library.
//
//   vesk-usage [--cycles N] [--product-line ID] [--release ID] [--release-type T]
//              [--user NAME] [--crash] [--no-cleanup] [--wait-ms N] [--print-user]

#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cuchar>
#include <string>
#include <string_view>
#include <thread>

#include "command_line.h"
#include "cycle.h"

namespace {

// The library takes UTF-16 texts; a host converts its own. Command lines and
// the terminal are UTF-8 here, so the C library's converters do, with a
// replacement character for each byte that does not decode.
std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  std::mbstate_t state{};
  const char* next = text.data();
  const char* end = next + text.size();
  while (next < end) {
    char16_t unit = 0;
    const std::size_t used = std::mbrtoc16(&unit, next, static_cast<std::size_t>(end - next), &state);
    if (used == static_cast<std::size_t>(-3)) {  // second half of a surrogate pair
      out += unit;
    } else if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      out += u'\uFFFD';
      state = std::mbstate_t{};
      ++next;
    } else {
      out += unit;
      next += used == 0 ? 1 : used;
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (char16_t unit : text) {
    const std::size_t made = std::c16rtomb(bytes, unit, &state);
    if (made != static_cast<std::size_t>(-1)) out.append(bytes, made);
  }
  return out;
}

void Usage() {
  std::puts(
      "usage: vesk-usage [options]\n"
      "Goes through a host product's life cycle with the usage library: initialise,\n"
      "hand in the product, log the run, optionally a crash, clean up.\n\n"
      "  --cycles N            run the whole cycle N times in this process (default 1)\n"
      "  --product-line ID     product line id (default VESKDEMO)\n"
      "  --release ID          release id (default 1.0)\n"
      "  --release-type T      F for a final release (default), anything else: beta\n"
      "  --user NAME           store NAME as the user's sign-in name\n"
      "  --crash               record a crash before cleaning up\n"
      "  --no-cleanup          end the last cycle without CleanUp: exit stops the library\n"
      "  --wait-ms N           stay N milliseconds before ending (the library runs on)\n"
      "  --print-user          print the stored sign-in name and exit\n"
      "  -h, --help            this text\n"
      "  --version             print the version and exit\n\n"
      "Files go to $XDG_DATA_HOME/Tarnwick/METERLY; run it inside the test bench's\n"
      "isolation (tests/support/isolate), which keeps every host on loopback.");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  vesk_usage::Run run;
  int cycles = 1, waitMs = 0;
  bool cleanUpLast = true;
  using vesk::examples::kFirstOption;
  enum {
    Cycles = kFirstOption,
    ProductLine,
    Release,
    ReleaseType,
    User,
    Crash,
    NoCleanup,
    WaitMs,
    PrintUser
  };
  const option options[] = {
      {"cycles", required_argument, nullptr, Cycles},
      {"product-line", required_argument, nullptr, ProductLine},
      {"release", required_argument, nullptr, Release},
      {"release-type", required_argument, nullptr, ReleaseType},
      {"user", required_argument, nullptr, User},
      {"crash", no_argument, nullptr, Crash},
      {"no-cleanup", no_argument, nullptr, NoCleanup},
      {"wait-ms", required_argument, nullptr, WaitMs},
      {"print-user", no_argument, nullptr, PrintUser},
      vesk::examples::kHelpOption,
      vesk::examples::kVersionOption,
      {nullptr, 0, nullptr, 0},
  };
  const char* const program = "vesk-usage";
  auto number = [&](const char* name, long most) {
    return static_cast<int>(vesk::examples::numberValue(program, name, optarg, 0, most));
  };
  bool printUser = false;
  for (int found; (found = vesk::examples::nextOption(program, argc, argv, options)) != -1;) {
    switch (found) {
      case vesk::examples::kHelp:
        Usage();
        return 0;
      case vesk::examples::kVersion:
        vesk::examples::printVersion(program);
        return 0;
      case Cycles:
        cycles = number("--cycles", 1000000);
        break;
      case ProductLine:
        run.productLine = FromUtf8(optarg);
        break;
      case Release:
        run.release = FromUtf8(optarg);
        break;
      case ReleaseType:
        run.releaseType = FromUtf8(optarg);
        break;
      case User:
        run.signInName = FromUtf8(optarg);
        break;
      case Crash:
        run.crash = true;
        break;
      case NoCleanup:
        cleanUpLast = false;
        break;
      case WaitMs:
        waitMs = number("--wait-ms", 86400000);
        break;
      case PrintUser:
        printUser = true;
        break;
    }
  }
  if (optind < argc) vesk::examples::unexpectedArgument(program, argv[optind]);
  if (printUser) {
    const veskSTRING& user = CUTFacade::GetUserID();
    std::u16string_view name;
    if (user.text)
      name = user.length < 0 ? std::u16string_view(user.text) : std::u16string_view(user.text, user.length);
    std::printf("%s\n", ToUtf8(name).c_str());
    return 0;
  }
  for (int cycle = 0; cycle < cycles; ++cycle) {
    run.cleanUp = cleanUpLast || cycle + 1 < cycles;
    if (!run.cleanUp && waitMs > 0) std::fprintf(stderr, "vesk-usage: running on for %d ms\n", waitMs);
    int result = vesk_usage::RunOnce(run);
    if (result != 0) {
      std::fprintf(stderr, "vesk-usage: cycle %d answered %d\n", cycle + 1, result);
      return 1;
    }
  }
  if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  std::printf("%d cycles done\n", cycles);
  return 0;
}

// vesk-usage: a host product's life cycle with the usage library.
//
//   vesk-usage [--cycles N] [--product-line ID] [--release ID] [--release-type T]
//              [--user NAME] [--crash] [--no-cleanup] [--wait-ms N] [--print-user]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cycle.h"

namespace {

std::u16string FromUtf8(const char* text) {
  std::u16string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    char32_t c = *p;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3F >> extra;
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ToUtf8(const char16_t* text, int32_t length) {
  std::string out;
  for (int32_t i = 0; text && (length < 0 ? text[i] != 0 : i < length); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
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
      "  --help                this text\n\n"
      "Files go to $XDG_DATA_HOME/Tarnwick/METERLY; run it inside the test bench's\n"
      "isolation (tests/support/isolate), which keeps every host on loopback.");
}

}  // namespace

int main(int argc, char** argv) {
  vesk_usage::Run run;
  int cycles = 1, waitMs = 0;
  bool cleanUpLast = true;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vesk-usage: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(argv[i], "--help")) {
      Usage();
      return 0;
    } else if (!std::strcmp(argv[i], "--cycles")) {
      cycles = std::atoi(value("--cycles"));
    } else if (!std::strcmp(argv[i], "--product-line")) {
      run.productLine = FromUtf8(value("--product-line"));
    } else if (!std::strcmp(argv[i], "--release")) {
      run.release = FromUtf8(value("--release"));
    } else if (!std::strcmp(argv[i], "--release-type")) {
      run.releaseType = FromUtf8(value("--release-type"));
    } else if (!std::strcmp(argv[i], "--user")) {
      run.signInName = FromUtf8(value("--user"));
    } else if (!std::strcmp(argv[i], "--crash")) {
      run.crash = true;
    } else if (!std::strcmp(argv[i], "--no-cleanup")) {
      cleanUpLast = false;
    } else if (!std::strcmp(argv[i], "--wait-ms")) {
      waitMs = std::atoi(value("--wait-ms"));
    } else if (!std::strcmp(argv[i], "--print-user")) {
      const veskSTRING& user = CUTFacade::GetUserID();
      std::printf("%s\n", ToUtf8(user.text, user.length).c_str());
      return 0;
    } else {
      std::fprintf(stderr, "vesk-usage: unknown option %s (see --help)\n", argv[i]);
      return 2;
    }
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

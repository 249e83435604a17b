// usage_config_probe ID: saves the key ProbeID of the user's configuration file
// with growing numbers until killed, printing each number once its save returned.
// Every tenth round it also opens all files as the library does at start.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/UTConfigManager.h"
#include "config/UTXMLConfig.h"

using namespace meterly;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: usage_config_probe ID\n");
    return 2;
  }
  WideString key = u"Probe" + Widen(argv[1]);
  // Numbers go on from what the file holds, so they grow across restarts.
  long n = 0;
  {
    CUTXMLConfig file(UT_FILE_USER, u"METERLY");
    file.Load();
    if (const WideString* value = file.GetValue(key, false)) n = std::stol(ToUtf8(*value));
  }
  for (++n;; ++n) {
    if (n % 10 == 0) {
      CUTConfigManager config;
      config.GetTarnwickLogin(false);
    }
    CUTXMLConfig file(UT_FILE_USER, u"METERLY");
    file.Load();
    file.SetValue(key, Widen(std::to_string(n)), false);
    if (file.Save()) {
      std::printf("%ld\n", n);
      std::fflush(stdout);
    }
  }
}

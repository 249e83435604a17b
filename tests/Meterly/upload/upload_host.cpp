// A host product that starts usage tracking, logs its run and then waits: for
// the end of its standard input (then cleans up) or to be killed. With
// --exit it ends at its first input line with a plain exit, without CleanUp.
#include <Meterly/Meterly.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(
        "Usage: upload_host [--exit]\nStarts usage tracking for product PL_R1, prints \"ready\", cleans up "
        "at\n"
        "the end of standard input and prints \"cleanup-ms N\", how long CleanUp took. --exit: calls "
        "exit(0)\n"
        "at the first input line instead.");
    return 0;
  }
  const bool plainExit = argc > 1 && std::strcmp(argv[1], "--exit") == 0;
  if (CUTFacade::InitUTComponent() != UT_INITIALIZED) return 1;
  CUTProductInfo* product = CUTProductInfo::Create();
  product->SetProductLineId({u"PL", -1});
  product->SetReleaseId({u"R1", -1});
  CUTFacade::InitProductInfo(product, nullptr);
  product->Dispose();
  if (CUTFacade::LogUsageData() != UT_USAGE_LOGGED) return 2;
  std::puts("ready");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (plainExit) std::exit(0);
  }
  const auto cleanUpStart = std::chrono::steady_clock::now();
  CUTFacade::CleanUp();
  const auto took = std::chrono::steady_clock::now() - cleanUpStart;
  std::printf("cleanup-ms %lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  return 0;
}

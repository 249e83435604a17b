// A host product that starts usage tracking, logs its run and then waits: for
// the end of its standard input (then cleans up) or to be killed.
#include <Meterly/Meterly.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(
        "Usage: upload_host\nStarts usage tracking for product PL_R1, prints \"ready\", cleans up at the\n"
        "end of standard input.");
    return 0;
  }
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
  }
  CUTFacade::CleanUp();
  return 0;
}

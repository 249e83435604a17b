// A host module that uses the usage library; loaded and unloaded at run time.

#include "cycle.h"

extern "C" __attribute__((visibility("default"))) int vesk_usage_run(int cycles, int cleanUp) {
  vesk_usage::Run run;
  for (int i = 0; i < cycles; ++i) {
    if (!cleanUp && i + 1 == cycles) {
      // The last cycle leaves the library running: unloading must stop it.
      if (CUTFacade::InitUTComponent() != UT_INITIALIZED) return 1;
      CUTProductInfo* product = CUTProductInfo::Create();
      product->SetProductLineId(vesk_usage::Text(run.productLine));
      product->SetReleaseId(vesk_usage::Text(run.release));
      CUTFacade::InitProductInfo(product, nullptr);
      product->Dispose();
      return CUTFacade::LogUsageData() == UT_USAGE_LOGGED ? 0 : 1;
    }
    if (int result = vesk_usage::RunOnce(run)) return result;
  }
  return 0;
}

// Registers the host callback only: the library builds its manager but is
// never initialised; unloading must still stop it.
extern "C" __attribute__((visibility("default"))) int vesk_usage_register() {
  CUTFacade::RegisterCallbackFunction([](bool) {});
  return 0;
}

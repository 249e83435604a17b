#pragma once
// One run of a host product, as a host goes through it with the public header only.

#include <Meterly/Meterly.h>

#include <cstdio>
#include <string>

namespace vesk_usage {

struct Run {
  std::u16string productLine = u"VESKDEMO";
  std::u16string release = u"1.0";
  std::u16string releaseType = u"F";
  std::u16string language = u"en";
  std::u16string country = u"US";
  std::u16string signInName;  // empty: not signed in
  bool crash = false;
  bool cleanUp = true;  // false: leave the library running; exit or unload stops it
};

inline veskSTRING Text(const std::u16string& text) {
  return {text.c_str(), static_cast<int32_t>(text.size())};
}

/// Initialises, hands in the product, logs the run (and a crash), cleans up.
/// Returns 0 when every call answered as documented, else the first odd status.
inline int RunOnce(const Run& run) {
  int status = CUTFacade::InitUTComponent();
  if (status != UT_INITIALIZED) return status;
  CUTFacade::RegisterCallbackFunction(
      [](bool showing) { std::fprintf(stderr, "modal window %s\n", showing ? "up" : "gone"); });

  CUTProductInfo* product = CUTProductInfo::Create();
  CUTUserInfo* user = CUTUserInfo::Create();
  if (!product || !user) return -1;
  product->SetProductLineId(Text(run.productLine));
  product->SetReleaseId(Text(run.release));
  product->SetReleaseType(Text(run.releaseType));
  product->SetLanguage(Text(run.language));
  product->SetCountryCode(Text(run.country));
  user->SetSignInName(Text(run.signInName));
  CUTFacade::InitProductInfo(product, user);
  if (!run.signInName.empty()) {
    status = CUTFacade::SetUserID(user);
    // 601: kept, and saved by the library at the latest when it cleans up.
    if (status != UT_USER_STORED && status != UT_USER_KEPT) return status;
  }
  product->Dispose();
  user->Dispose();

  status = CUTFacade::LogUsageData();
  if (status != UT_USAGE_LOGGED) return status;
  if (run.crash) {
    status = CUTFacade::OnCrash();
    if (status != UT_CRASH_LOGGED) return status;
  }
  if (!run.cleanUp) return 0;
  status = CUTFacade::CleanUp();
  return status == UT_CLEANED_UP ? 0 : status;
}

}  // namespace vesk_usage

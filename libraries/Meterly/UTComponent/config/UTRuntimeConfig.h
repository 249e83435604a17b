#pragma once
// What this process knows about the running product, the machine and the run.

#include <Meterly/Meterly.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "util/UTUtilities.h"

namespace meterly {

class CUTStaticConfig;

/// A product line or release id that can name a folder: not empty, no path
/// separator, no NUL.
bool IsUsableProductId(WideView id);

/// Thread-safe: flags and times are atomic, texts are guarded by one lock.
class CUTRuntimeConfig {
 public:
  /// Initial values, a new transcript name; switches configuration
  /// scrambling off when the all-users folder holds "decode.xml".
  CUTRuntimeConfig();

  /// Takes the host's product and user information (either may be null).
  /// Answers true when this call made the product information set. `config`
  /// receives EnableLogging and LogLevel for a beta product.
  bool SetProductInfo(const CUTProductInfo* product, const CUTUserInfo* user, CUTStaticConfig* config);

  bool IsProductInfoSet() const { return productInfoSet_.load(); }
  bool IsSending() const { return sending_.load(); }
  void SetSending(bool value) { sending_.store(value); }
  bool IsBeta() const { return beta_.load(); }

  std::int64_t GetStartTime() const { return startTime_.load(); }
  void SetStartTime(std::int64_t value) { startTime_.store(value); }
  std::int64_t GetEndTime() const { return endTime_.load(); }
  void SetEndTime(std::int64_t value) { endTime_.store(value); }
  int GetCrashFlag() const { return crashFlag_.load(); }
  void SetCrashFlag(int value) { crashFlag_.store(value); }

  WideString GetClientVersion();
  WideString GetLibraryFolderName() const;
  WideString GetProductFolderName() const;
  WideString GetTranscriptName() const;
  WideString GetProductLineId() const;
  WideString GetReleaseId() const;
  WideString GetSerialNumber() const;
  WideString GetReleaseType() const;
  WideString GetCountryCode() const;
  WideString GetLanguage() const;
  WideString GetSignInId() const;
  WideString GetLicenseProductLineId() const;
  WideString GetLicenseReleaseId() const;
  WideString GetLicenseReleaseType() const;
  WideString GetProgramType() const;

  /// The operating-system values; each empty one runs the query again first.
  WideString GetOSName();
  WideString GetOSLocaleId();
  WideString GetOSVersionText();
  WideString GetDomain();

 private:
  WideString Text(const WideString& member) const;
  void FillOSInformationWhenEmpty(const WideString& asked);

  std::atomic<bool> productInfoSet_{false};
  std::atomic<bool> sending_{false};
  std::atomic<bool> beta_{false};
  std::atomic<std::int64_t> startTime_{-1};
  std::atomic<std::int64_t> endTime_{-1};
  std::atomic<int> crashFlag_{0};

  mutable std::mutex textLock_;
  WideString clientVersion_;
  WideString libraryFolderName_ = u"METERLY";
  WideString productFolderName_;
  WideString transcriptName_;
  WideString productLineId_;
  WideString releaseId_;
  WideString serialNumber_;
  WideString releaseType_;
  WideString countryCode_;
  WideString language_;
  WideString signInId_;
  WideString licenseProductLineId_;
  WideString licenseReleaseId_;
  WideString licenseReleaseType_;
  WideString programType_;
  WideString osName_;
  WideString osLocaleId_;
  WideString osVersionText_;
  WideString domain_;
};

}  // namespace meterly

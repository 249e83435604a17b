#include "config/UTRuntimeConfig.h"

#include "config/UTConfigCommon.h"
#include "config/UTStaticConfig.h"
#include "config/UTXMLConfig.h"
#include "data/UTIdentity.h"
#include "util/UTStringConverter.h"

namespace meterly {

namespace {

// A field of the host's record as text: empty when the record holds none.
WideString FieldText(const veskSTRING& field) {
  if (!field.text) return {};
  if (field.length > 0) return TruncateAtNul(WideView(field.text, static_cast<std::size_t>(field.length)));
  if (field.length == -1) return WideString(field.text);
  return {};
}

bool Given(const veskSTRING& field) { return field.text != nullptr; }

// An id field whole, NUL characters included, so that such an id is refused
// rather than taken cut short.
WideString IdText(const veskSTRING& field) {
  if (field.text && field.length > 0) return WideString(field.text, static_cast<std::size_t>(field.length));
  return FieldText(field);
}

}  // namespace

bool IsUsableProductId(WideView id) {
  if (id.empty()) return false;
  for (char16_t c : id)
    if (c == u'/' || c == u'\\' || c == u'\0') return false;
  return id != u"." && id != u"..";
}

CUTRuntimeConfig::CUTRuntimeConfig() {
  NewGuidString(transcriptName_);
  RefreshScramblingSwitch();
}

bool CUTRuntimeConfig::SetProductInfo(const CUTProductInfo* product, const CUTUserInfo* user,
                                      CUTStaticConfig* config) {
  bool enableBetaLogging = false;
  {
    std::lock_guard<std::mutex> guard(textLock_);
    if (user) signInId_ = FieldText(user->GetSignInName());
    if (product) {
      programType_ = FieldText(product->GetProgramType());
      serialNumber_ = FieldText(product->GetSerialNumber());
    }
    if (productInfoSet_.load() || !product) return false;
    WideString productLine = IdText(product->GetProductLineId());
    WideString release = IdText(product->GetReleaseId());
    // An id that cannot name a folder below the data folder is not taken.
    if (!IsUsableProductId(productLine) || !IsUsableProductId(release)) return false;
    productLineId_ = productLine;
    releaseId_ = release;
    if (Given(product->GetReleaseType())) {
      releaseType_ = FieldText(product->GetReleaseType());
      bool isFinal = releaseType_ == u"F" || releaseType_ == u"f";
      beta_.store(!isFinal);
      enableBetaLogging = !isFinal;
    } else {
      releaseType_.clear();
    }
    countryCode_ = FieldText(product->GetCountryCode());
    language_ = FieldText(product->GetLanguage());
    licenseProductLineId_ = FieldText(product->GetLicenseProductLineId());
    licenseReleaseId_ = FieldText(product->GetLicenseReleaseId());
    licenseReleaseType_ = FieldText(product->GetLicenseReleaseType());
    productFolderName_ = libraryFolderName_ + kPathSeparator + productLineId_ + u"_" + releaseId_;
    // Set under the lock that tested it: of two calls at once, one takes the identity.
    productInfoSet_.store(true);
  }
  if (enableBetaLogging && config) {
    config->SetBool(kEnableLogging, true, false);
    config->SetInt(kLogLevel, 5, false);
  }
  return true;
}

WideString CUTRuntimeConfig::Text(const WideString& member) const {
  std::lock_guard<std::mutex> guard(textLock_);
  return member;
}

WideString CUTRuntimeConfig::GetClientVersion() {
  std::lock_guard<std::mutex> guard(textLock_);
  if (clientVersion_.empty()) clientVersion_ = ClientVersion();
  return clientVersion_;
}

WideString CUTRuntimeConfig::GetLibraryFolderName() const { return Text(libraryFolderName_); }
WideString CUTRuntimeConfig::GetProductFolderName() const { return Text(productFolderName_); }
WideString CUTRuntimeConfig::GetTranscriptName() const { return Text(transcriptName_); }
WideString CUTRuntimeConfig::GetProductLineId() const { return Text(productLineId_); }
WideString CUTRuntimeConfig::GetReleaseId() const { return Text(releaseId_); }
WideString CUTRuntimeConfig::GetSerialNumber() const { return Text(serialNumber_); }
WideString CUTRuntimeConfig::GetReleaseType() const { return Text(releaseType_); }
WideString CUTRuntimeConfig::GetCountryCode() const { return Text(countryCode_); }
WideString CUTRuntimeConfig::GetLanguage() const { return Text(language_); }
WideString CUTRuntimeConfig::GetSignInId() const { return Text(signInId_); }
WideString CUTRuntimeConfig::GetLicenseProductLineId() const { return Text(licenseProductLineId_); }
WideString CUTRuntimeConfig::GetLicenseReleaseId() const { return Text(licenseReleaseId_); }
WideString CUTRuntimeConfig::GetLicenseReleaseType() const { return Text(licenseReleaseType_); }
WideString CUTRuntimeConfig::GetProgramType() const { return Text(programType_); }

void CUTRuntimeConfig::FillOSInformationWhenEmpty(const WideString& asked) {
  if (!asked.empty()) return;
  WideString name, version, locale, domain;
  {
    std::lock_guard<std::mutex> guard(textLock_);
    name = osName_;
    version = osVersionText_;
    locale = osLocaleId_;
    domain = domain_;
  }
  QueryOSInformation(name, version, locale, domain);
  std::lock_guard<std::mutex> guard(textLock_);
  osName_ = name;
  osVersionText_ = version;
  osLocaleId_ = locale;
  domain_ = domain;
}

WideString CUTRuntimeConfig::GetOSName() {
  FillOSInformationWhenEmpty(Text(osName_));
  return Text(osName_);
}
WideString CUTRuntimeConfig::GetOSLocaleId() {
  FillOSInformationWhenEmpty(Text(osLocaleId_));
  return Text(osLocaleId_);
}
WideString CUTRuntimeConfig::GetOSVersionText() {
  FillOSInformationWhenEmpty(Text(osVersionText_));
  return Text(osVersionText_);
}
WideString CUTRuntimeConfig::GetDomain() {
  FillOSInformationWhenEmpty(Text(domain_));
  return Text(domain_);
}

}  // namespace meterly

#pragma once
// The library's implementations of the exported record classes.

#include <Meterly/Meterly.h>

#include <array>
#include <memory>

namespace meterly {

/// One owned copy of a boundary text, by the boundary's rule: null text gives
/// null; a length above 0 copies that many characters; -1 copies up to the
/// first NUL; any other length gives null text. The stored length is the given
/// one. Copying from the object's own record is safe. Never throws: a copy
/// that cannot be allocated leaves null text.
class OwnedVeskString {
 public:
  OwnedVeskString() = default;
  OwnedVeskString(const OwnedVeskString&) = delete;
  OwnedVeskString& operator=(const OwnedVeskString&) = delete;

  void Assign(const veskSTRING& value);
  const veskSTRING& Record() const { return record_; }

 private:
  std::unique_ptr<char16_t[]> text_;
  veskSTRING record_{nullptr, -1};
};

class CUTProductInfoImp : public CUTProductInfo {
 public:
  CUTProductInfoImp() = default;
  ~CUTProductInfoImp() override = default;

  void SetSerialNumber(const veskSTRING& v) override { fields_[0].Assign(v); }
  const veskSTRING& GetSerialNumber() const override { return fields_[0].Record(); }
  void SetProductLineId(const veskSTRING& v) override { fields_[1].Assign(v); }
  const veskSTRING& GetProductLineId() const override { return fields_[1].Record(); }
  void SetReleaseId(const veskSTRING& v) override { fields_[2].Assign(v); }
  const veskSTRING& GetReleaseId() const override { return fields_[2].Record(); }
  void SetReleaseType(const veskSTRING& v) override { fields_[3].Assign(v); }
  const veskSTRING& GetReleaseType() const override { return fields_[3].Record(); }
  void SetCountryCode(const veskSTRING& v) override { fields_[4].Assign(v); }
  const veskSTRING& GetCountryCode() const override { return fields_[4].Record(); }
  void SetLanguage(const veskSTRING& v) override { fields_[5].Assign(v); }
  const veskSTRING& GetLanguage() const override { return fields_[5].Record(); }
  void SetLicenseProductLineId(const veskSTRING& v) override { fields_[6].Assign(v); }
  const veskSTRING& GetLicenseProductLineId() const override { return fields_[6].Record(); }
  void SetLicenseReleaseId(const veskSTRING& v) override { fields_[7].Assign(v); }
  const veskSTRING& GetLicenseReleaseId() const override { return fields_[7].Record(); }
  void SetLicenseReleaseType(const veskSTRING& v) override { fields_[8].Assign(v); }
  const veskSTRING& GetLicenseReleaseType() const override { return fields_[8].Record(); }
  void SetProgramType(const veskSTRING& v) override { fields_[9].Assign(v); }
  const veskSTRING& GetProgramType() const override { return fields_[9].Record(); }

 private:
  std::array<OwnedVeskString, 10> fields_;
};

class CUTUserInfoImp : public CUTUserInfo {
 public:
  CUTUserInfoImp() = default;
  ~CUTUserInfoImp() override = default;

  const veskSTRING& GetSignInName() const override { return name_.Record(); }
  void SetSignInName(const veskSTRING& v) override { name_.Assign(v); }

 private:
  OwnedVeskString name_;
};

/// The record GetUserID() fills; one process-wide instance.
class TarnwickUserInfo : public CUTUserInfoImp {};

}  // namespace meterly

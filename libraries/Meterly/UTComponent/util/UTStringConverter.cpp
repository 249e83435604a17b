#include "util/UTStringConverter.h"

#include "util/UTUtilities.h"

namespace meterly {

CUTStringConverter::CUTStringConverter(const char16_t* wide)
    : wideText_(wide), wideLength_(wide ? std::char_traits<char16_t>::length(wide) : 0) {}

CUTStringConverter::CUTStringConverter(const char16_t* wide, std::size_t length) {
  // A borrowed text that is not terminated gets a terminated owned copy, so
  // that ToWide() keeps its NUL-terminated contract.
  if (wide) {
    ownedWide_ = std::make_unique<std::u16string>(wide, length);
    wideText_ = ownedWide_->c_str();
    wideLength_ = length;
  }
}

CUTStringConverter::CUTStringConverter(const char* narrow, bool isOem) {
  if (isOem)
    oemText_ = narrow;
  else
    utf8Text_ = narrow;
}

CUTStringConverter::~CUTStringConverter() = default;

const char16_t* CUTStringConverter::ToWide() {
  if (wideText_) return wideText_;
  if (wideFailed_) return nullptr;
  const char* source = oemText_ ? oemText_ : utf8Text_;  // the OEM code page is UTF-8 here
  if (!source) return nullptr;
  auto converted = std::make_unique<std::u16string>();
  if (!FromUtf8(source, *converted)) {
    wideFailed_ = true;
    return nullptr;
  }
  ownedWide_ = std::move(converted);
  wideText_ = ownedWide_->c_str();
  wideLength_ = ownedWide_->size();
  return wideText_;
}

const char* CUTStringConverter::ToUtf8() {
  if (utf8Text_) return utf8Text_;
  const char16_t* wide = ToWide();
  if (!wide) return nullptr;
  ownedUtf8_ = std::make_unique<std::string>(meterly::ToUtf8(WideView(wide, wideLength_)));
  utf8Text_ = ownedUtf8_->c_str();
  return utf8Text_;
}

const char* CUTStringConverter::ToOem() {
  if (oemText_) return oemText_;
  const char16_t* wide = ToWide();
  if (!wide) return nullptr;
  ownedOem_ = std::make_unique<std::string>(meterly::ToUtf8(WideView(wide, wideLength_)));
  oemText_ = ownedOem_->c_str();
  return oemText_;
}

}  // namespace meterly

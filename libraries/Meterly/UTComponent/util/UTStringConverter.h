#pragma once
// One text held in UTF-16, UTF-8 and the OEM code page (UTF-8 on this
// platform), each form computed on first request and kept until destruction.

#include <memory>
#include <string>
#include <string_view>

namespace meterly {

/// Converts one text between its forms. A text given to a constructor is
/// borrowed: it must outlive the converter. Returned pointers are
/// NUL-terminated and stay valid as long as the converter. Belongs to one
/// thread; not copyable.
class CUTStringConverter {
 public:
  /// Borrows a NUL-terminated UTF-16 text (null: no text).
  explicit CUTStringConverter(const char16_t* wide);
  /// Borrows `length` UTF-16 units (the text need not be terminated).
  CUTStringConverter(const char16_t* wide, std::size_t length);
  /// Borrows a NUL-terminated narrow text: OEM when `isOem`, else UTF-8.
  CUTStringConverter(const char* narrow, bool isOem);
  ~CUTStringConverter();
  CUTStringConverter(const CUTStringConverter&) = delete;
  CUTStringConverter& operator=(const CUTStringConverter&) = delete;

  /// The UTF-16 form; null without text or when the narrow text is malformed.
  const char16_t* ToWide();
  /// The UTF-8 form; null when there is no UTF-16 form.
  const char* ToUtf8();
  /// The OEM form (characters it cannot hold become "?"); null without a UTF-16 form.
  const char* ToOem();

 private:
  const char* oemText_ = nullptr;
  const char* utf8Text_ = nullptr;
  const char16_t* wideText_ = nullptr;
  std::size_t wideLength_ = 0;
  std::unique_ptr<std::string> ownedOem_;
  std::unique_ptr<std::string> ownedUtf8_;
  std::unique_ptr<std::u16string> ownedWide_;
  bool wideFailed_ = false;
};

}  // namespace meterly

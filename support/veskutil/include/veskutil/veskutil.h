#pragma once
// 8-bit strings and the product's file locations.

#include <string>
#include <string_view>

/// An 8-bit string (UTF-8 by convention) made from a C string.
class TStr {
 public:
  TStr() = default;
  TStr(const char* text) : text_(text ? text : "") {}  // NOLINT: made from C strings on purpose
  explicit TStr(std::string text) : text_(std::move(text)) {}

  /// The text before the first `separator`, or all of it when there is none.
  /// An empty separator gives all of it.
  TStr shift(std::string_view separator) const;
  const std::string& toUtf8() const { return text_; }
  /// The text as UTF-16 (little-endian code units as on every platform we run on);
  /// invalid UTF-8 sequences become U+FFFD.
  std::u16string toUtf16LE() const;
  bool empty() const { return text_.empty(); }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

namespace VeskUtil {

/// Kinds of folder `getVeskFileLocation` knows.
enum FileKind : int {
  /// The folder whose "Webdepot" sub-folder holds the local web pages (the
  /// privacy policy): <data>/kvohost/<locale>/ when that has a Webdepot,
  /// else <data>/kvohost/, where <data> is the installation's data folder.
  kWebContent = 9
};

/// The folder of `kind` for `locale`, ending in a directory separator; empty
/// for an unknown kind or when the folder does not exist. A locale that is
/// not of the form "ll" or "ll_CC" is not used as a folder name.
TStr getVeskFileLocation(int kind, const TStr& locale);

}  // namespace VeskUtil

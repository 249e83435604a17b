#pragma once
// UTF-16 and UTF-8 forms of a text, for the upload's names, paths and fields.

#include <string>
#include <string_view>

namespace meterly {

/// The UTF-8 form of `text`; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
/// The UTF-16 form of `text`; a malformed sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace meterly

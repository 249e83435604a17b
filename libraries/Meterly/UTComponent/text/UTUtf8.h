#pragma once
// UTF-16 and UTF-8 forms of the library's texts.
//
// Malformed UTF-8 follows the replacement rule of the Unicode Standard and
// the WHATWG decoders: each maximal subpart of an ill-formed sequence (the
// longest start of a well-formed sequence, or else one byte) becomes one
// U+FFFD, and decoding resumes at the next byte, so a valid character after
// a broken one is never swallowed. An unpaired surrogate in UTF-16 becomes
// U+FFFD. Every function keeps no state and never throws but for memory.

#include <string>
#include <string_view>

namespace meterly {

/// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
/// UTF-16 of a UTF-8 text; false (output cleared) for malformed UTF-8.
bool FromUtf8(std::string_view text, std::u16string& out);
/// UTF-16 of a UTF-8 text; each maximal ill-formed subpart becomes U+FFFD.
std::u16string FromUtf8Lenient(std::string_view text);

}  // namespace meterly

#pragma once
// Small text decoders shared by the network services.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform {

/// Without leading and trailing blanks, tabs and line ends.
std::string_view trimmed(std::string_view text);

/// %XX escapes replaced by their bytes; a '%' not followed by two hex digits stays.
std::string percentDecoded(std::string_view text);

/// A string in the desktop settings program's notation ('text' or "text", backslash
/// escapes), or nothing when the value is not a string.
std::optional<std::string> settingsText(std::string_view value);

/// A number in that notation ("8080", "uint32 8080"), or nothing.
std::optional<long> settingsNumber(std::string_view value);

/// A list of strings in that notation ("['a', 'b']", "@as []"); non-strings are skipped.
std::vector<std::string> settingsTextList(std::string_view value);

}  // namespace vesk::platform

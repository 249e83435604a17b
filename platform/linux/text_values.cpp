#include "text_values.h"

#include <cctype>
#include <cstdlib>

namespace vesk::platform {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Reads one quoted string at the start of `text`; `used` receives its length.
std::optional<std::string> quoted(std::string_view text, std::size_t& used) {
  if (text.empty() || (text.front() != '\'' && text.front() != '"')) return std::nullopt;
  const char quote = text.front();
  std::string value;
  for (std::size_t at = 1; at < text.size(); ++at) {
    char c = text[at];
    if (c == quote) {
      used = at + 1;
      return value;
    }
    if (c == '\\' && at + 1 < text.size()) {
      c = text[++at];
      switch (c) {
        case 'n':
          c = '\n';
          break;
        case 't':
          c = '\t';
          break;
        case 'r':
          c = '\r';
          break;
        default:
          break;
      }
    }
    value.push_back(c);
  }
  return std::nullopt;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string percentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && hexDigit(text[at + 1]) >= 0 &&
        hexDigit(text[at + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hexDigit(text[at + 1]) * 16 + hexDigit(text[at + 2])));
      at += 2;
    } else {
      decoded.push_back(text[at]);
    }
  }
  return decoded;
}

std::optional<std::string> settingsText(std::string_view value) {
  value = trimmed(value);
  std::size_t used = 0;
  std::optional<std::string> text = quoted(value, used);
  if (!text || used != value.size()) return std::nullopt;
  return text;
}

std::optional<long> settingsNumber(std::string_view value) {
  value = trimmed(value);
  if (const std::size_t blank = value.rfind(' '); blank != std::string_view::npos)
    value.remove_prefix(blank + 1);
  if (value.empty() || value.size() > 18) return std::nullopt;
  long number = 0;
  for (const char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::vector<std::string> settingsTextList(std::string_view value) {
  std::vector<std::string> items;
  value = trimmed(value);
  if (value.size() >= 3 && value.substr(0, 3) == "@as") value = trimmed(value.substr(3));
  if (value.size() < 2 || value.front() != '[' || value.back() != ']') return items;
  value = value.substr(1, value.size() - 2);
  while (!(value = trimmed(value)).empty()) {
    std::size_t used = 0;
    if (std::optional<std::string> item = quoted(value, used)) {
      if (!item->empty()) items.push_back(std::move(*item));
      value.remove_prefix(used);
    } else {
      const std::size_t comma = value.find(',');
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma);
    }
    value = trimmed(value);
    if (!value.empty() && value.front() == ',') value.remove_prefix(1);
  }
  return items;
}

}  // namespace vesk::platform

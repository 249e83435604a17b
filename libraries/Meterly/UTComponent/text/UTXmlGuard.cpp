#include "UTXmlGuard.h"

#include <tinyxml.h>

#include <string>

#include "UTUtf8.h"

namespace meterly {

namespace {

/// The parser starts an element at "<" followed by a letter, "_" or any byte
/// from 0x7F up.
bool elementStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x7F;
}

bool withinLimits(std::string_view text, const XmlLimits& limits) {
  int elements = 0, attributes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && ++attributes > limits.maxAttributes) return false;
    if (text[i] == '<' && i + 1 < text.size() && elementStart(text[i + 1]) && ++elements > limits.maxElements)
      return false;
  }
  return true;
}

}  // namespace

XmlGuardResult ParseGuardedXml(std::string_view text, const XmlLimits& limits, TiXmlDocument& document) {
  text = text.substr(0, text.find('\0'));
  // The size counts as received: the conversion may grow it (a stray byte
  // becomes three).
  if (text.size() > limits.maxBytes) return XmlGuardResult::Refused;
  std::string owned = ToUtf8(FromUtf8Lenient(text));
  if (!withinLimits(owned, limits)) return XmlGuardResult::Refused;
  // Spare terminators: the parser looks a few bytes ahead of a "&" or "<".
  owned.append(8, '\0');
  document.Parse(owned.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return XmlGuardResult::Parsed;
}

}  // namespace meterly

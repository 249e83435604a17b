#include "UTXmlGuard.h"

#include <tinyxml.h>
#include <xmlshape/xml_shape.h>

#include <string>

#include "UTUtf8.h"

namespace meterly {

XmlGuardResult ParseGuardedXml(std::string_view text, const XmlLimits& limits, TiXmlDocument& document,
                               const char** why) {
  text = text.substr(0, text.find('\0'));
  // The size counts as received: the repair may grow it (a stray byte
  // becomes three).
  if (text.size() > limits.maxBytes) {
    if (why) *why = vesk::xml::describe(vesk::xml::ShapeVerdict::TooLarge);
    return XmlGuardResult::Refused;
  }
  // Measured as repaired, which is what the parser reads.
  std::string owned = ToUtf8(FromUtf8Lenient(text));
  const vesk::xml::ShapeVerdict verdict =
      vesk::xml::checkShape(owned, {owned.size(), limits.maxDepth, limits.maxElements, limits.maxAttributes});
  if (verdict != vesk::xml::ShapeVerdict::Fits) {
    if (why) *why = vesk::xml::describe(verdict);
    return XmlGuardResult::Refused;
  }
  // Spare terminators: the parser looks a few bytes ahead of a "&" or "<".
  owned.append(8, '\0');
  document.Parse(owned.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return XmlGuardResult::Parsed;
}

}  // namespace meterly

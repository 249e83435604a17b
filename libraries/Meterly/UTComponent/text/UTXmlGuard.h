#pragma once
// The one way the library hands outside XML (its configuration files, a
// server's reply) to TinyXML. The parser descends once per level of nesting,
// steps over a multi-byte character by its lead byte without looking for the
// end of the text, reads an entity past a truncated end, and looks each new
// attribute up among the element's others: a deep, malformed or
// attribute-laden text would end or stall the host. A text within the limits
// below reaches it as well-formed UTF-8 with spare terminators, and parses in
// milliseconds.

#include <cstddef>
#include <string_view>

class TiXmlDocument;

namespace meterly {

struct XmlLimits {
  std::size_t maxBytes;
  /// Places where an element could start ("<" and a name character), counted
  /// everywhere (also in values and comments), so they bound the depth
  /// however the text is built.
  int maxElements;
  /// "=" signs, counted everywhere: every attribute needs one.
  int maxAttributes;
};

/// What a text of `limits` gives.
enum class XmlGuardResult {
  Parsed,   ///< within the limits and parsed; the document may still hold an error
  Refused,  ///< outside the limits; the document is left empty
};

/// Parses `text` (up to its first NUL) into `document` as UTF-8, each
/// ill-formed sequence read as U+FFFD.
XmlGuardResult ParseGuardedXml(std::string_view text, const XmlLimits& limits, TiXmlDocument& document);

}  // namespace meterly

#pragma once
// The one way the library hands outside XML (its configuration files, a
// server's reply) to TinyXML. The parser descends once per level of nesting
// (about a thousand levels end a host thread of 64 KiB stack), steps over a
// multi-byte character by its lead byte without looking for the end of the
// text, reads an entity past a truncated end, and looks each new attribute up
// among the element's others: a deep, malformed or attribute-laden text would
// end or stall the host. A text within the limits below, as the shared shape
// check measures them, reaches it as well-formed UTF-8 with spare
// terminators, and parses in milliseconds in little stack.

#include <cstddef>
#include <string_view>

class TiXmlDocument;

namespace meterly {

struct XmlLimits {
  std::size_t maxBytes;
  /// Elements open at once, the root counting as one.
  int maxDepth;
  /// Element starts in the whole text.
  int maxElements;
  /// Attributes of any one element.
  int maxAttributes;
};

/// What a text of `limits` gives.
enum class XmlGuardResult {
  Parsed,   ///< within the limits and parsed; the document may still hold an error
  Refused,  ///< outside the limits; the document is left empty
};

/// Parses `text` (up to its first NUL) into `document` as UTF-8, each
/// ill-formed sequence read as U+FFFD. `why`, when given, receives a short
/// English text for a refusal (for a log line).
XmlGuardResult ParseGuardedXml(std::string_view text, const XmlLimits& limits, TiXmlDocument& document,
                               const char** why = nullptr);

}  // namespace meterly

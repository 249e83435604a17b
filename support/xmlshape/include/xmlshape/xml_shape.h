#pragma once
// The shape of an outside XML text, measured before any parser sees it.
//
// Qt's DOM reader and TinyXML descend once per level of nesting, and a deep
// enough text ends the host with a stack overflow; Qt's stream reader looks up
// each new attribute among the element's others, so one element with many
// attributes stalls it for minutes. This check walks the bytes once, allocates
// nothing and costs less than any of them, so a text it passes is one those
// parsers read in bounded time and stack.

#include <cstddef>
#include <string_view>

namespace vesk::xml {

/// What a text may hold. Every count is a maximum; a text at the maximum fits.
struct ShapeLimits {
  /// Length of the whole text.
  std::size_t maxBytes;
  /// Elements open at once (the root counts as one).
  int maxDepth;
  /// Element starts in the whole text.
  int maxElements;
  /// Attributes of any one element.
  int maxAttributes;
  /// NUL and the control characters XML 1.0 forbids (all below U+0020 but tab,
  /// line feed and carriage return) refuse the text. A reader that repairs
  /// them itself, or reads up to the first NUL, turns this off.
  bool refuseControlCharacters = true;
};

/// Why a text was refused, or `Fits`.
enum class ShapeVerdict {
  Fits,
  TooLarge,
  TooDeep,
  TooManyElements,
  TooManyAttributes,
  ForbiddenCharacter,
  /// Markup that parsers read differently, so that what one of them builds
  /// cannot be measured: a document type declaration (which could also define
  /// entities that expand a small text into a huge one), other `<!` markup
  /// that is neither a comment nor a CDATA section, a `<` that starts no
  /// element name, or a processing instruction holding a `>` before its end.
  Malformed,
};

/// Measures `text` in one pass. Comments, CDATA sections, processing
/// instructions and quoted attribute values are stepped over, so what they
/// hold counts for nothing but the length. The check bounds the cost of
/// parsing; it is no validation: a text that fits may still be malformed XML
/// (an unclosed element, a stray end tag), which the parser then reports.
/// TinyXML steps over a multi-byte character by its lead byte alone and can
/// swallow the "<" after an ill-formed one: give it, and this check, the text
/// repaired to well-formed UTF-8.
ShapeVerdict checkShape(std::string_view text, const ShapeLimits& limits);

/// A short English text for a log line, e.g. "nested too deeply".
const char* describe(ShapeVerdict verdict);

}  // namespace vesk::xml

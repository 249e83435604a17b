#include "xmlshape/xml_shape.h"

namespace vesk::xml {
namespace {

enum class State {
  Text,         ///< character data between markup
  StartTag,     ///< inside `<name ...>`, outside a quoted value
  Quoted,       ///< inside an attribute value
  EndTag,       ///< inside `</name>`
  Comment,      ///< after `<!--`
  CData,        ///< after `<![CDATA[`
  Instruction,  ///< after `<?`
};

bool isForbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Whether a "<" followed by `c` opens an element alike for every parser we
/// feed: a letter, "_" or a byte of a multi-byte character. Anything else
/// after "<" is an error to one parser and markup of its own to another.
bool startsElementName(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool startsWithAt(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

/// Whether `closing` ends at `at` and lies wholly after `since`.
bool endsAt(std::string_view text, std::size_t at, std::size_t since, std::string_view closing) {
  return at + 1 >= since + closing.size() &&
         text.compare(at + 1 - closing.size(), closing.size(), closing) == 0;
}

}  // namespace

ShapeVerdict checkShape(std::string_view text, const ShapeLimits& limits) {
  if (text.size() > limits.maxBytes) return ShapeVerdict::TooLarge;
  State state = State::Text;
  char quote = 0;
  char lastInTag = 0;          // the last byte of a start tag that was no blank
  std::size_t markupBody = 0;  // where a comment, CDATA section or instruction's content starts
  int depth = 0;
  int elements = 0;
  int attributes = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (limits.refuseControlCharacters && isForbidden(c)) return ShapeVerdict::ForbiddenCharacter;
    switch (state) {
      case State::Text:
        if (c != '<') break;
        if (startsWithAt(text, i, "</")) {
          state = State::EndTag;
          ++i;
        } else if (startsWithAt(text, i, "<!--")) {
          state = State::Comment;
          i += 3;
          markupBody = i + 1;
        } else if (startsWithAt(text, i, "<![CDATA[")) {
          state = State::CData;
          i += 8;
          markupBody = i + 1;
        } else if (startsWithAt(text, i, "<!")) {
          return ShapeVerdict::Malformed;
        } else if (startsWithAt(text, i, "<?")) {
          state = State::Instruction;
          quote = 0;
          ++i;
          markupBody = i + 1;
        } else if (i + 1 < size && !startsElementName(static_cast<unsigned char>(text[i + 1]))) {
          return ShapeVerdict::Malformed;
        } else {
          if (++elements > limits.maxElements) return ShapeVerdict::TooManyElements;
          if (++depth > limits.maxDepth) return ShapeVerdict::TooDeep;
          attributes = 0;
          lastInTag = 0;
          state = State::StartTag;
        }
        break;
      case State::StartTag:
        if (c == '"' || c == '\'') {
          quote = static_cast<char>(c);
          state = State::Quoted;
        } else if (c == '=') {
          if (++attributes > limits.maxAttributes) return ShapeVerdict::TooManyAttributes;
        } else if (c == '>') {
          if (lastInTag == '/') --depth;
          state = State::Text;
        }
        if (!isSpace(c)) lastInTag = static_cast<char>(c);
        break;
      case State::Quoted:
        if (c == static_cast<unsigned char>(quote)) state = State::StartTag;
        break;
      case State::EndTag:
        if (c == '>') {
          if (depth > 0) --depth;
          state = State::Text;
        }
        break;
      case State::Comment:
        if (c == '>' && endsAt(text, i, markupBody, "-->")) state = State::Text;
        break;
      case State::CData:
        if (c == '>' && endsAt(text, i, markupBody, "]]>")) state = State::Text;
        break;
      case State::Instruction:
        // Parsers end an instruction differently: some at "?>", some at its
        // first ">", some at the first ">" outside a quoted value. Only where
        // all of them end at the same place do they go on reading alike.
        if (quote != 0) {
          if (c == static_cast<unsigned char>(quote)) quote = 0;
          if (c == '>') return ShapeVerdict::Malformed;
        } else if (c == '"' || c == '\'') {
          quote = static_cast<char>(c);
        } else if (c == '>') {
          if (i == markupBody || text[i - 1] != '?') return ShapeVerdict::Malformed;
          state = State::Text;
        }
        break;
    }
  }
  return ShapeVerdict::Fits;
}

const char* describe(ShapeVerdict verdict) {
  switch (verdict) {
    case ShapeVerdict::Fits:
      return "within the limits";
    case ShapeVerdict::TooLarge:
      return "too large";
    case ShapeVerdict::TooDeep:
      return "nested too deeply";
    case ShapeVerdict::TooManyElements:
      return "too many elements";
    case ShapeVerdict::TooManyAttributes:
      return "too many attributes on one element";
    case ShapeVerdict::ForbiddenCharacter:
      return "a character XML does not allow";
    case ShapeVerdict::Malformed:
      return "a document type declaration or other markup that is not allowed";
  }
  return "unknown";
}

}  // namespace vesk::xml

#include <gtest/gtest.h>

#include <string>

#include "UTUtf8.h"

using namespace meterly;

namespace {

constexpr char16_t R = u'\uFFFD';

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes)
    out += "0123456789ABCDEF"[b >> 4], out += "0123456789ABCDEF"[b & 15], out += ' ';
  return out;
}

}  // namespace

// Each maximal ill-formed subpart is one U+FFFD, and the character after it
// survives: the names, fields and replies of the library read the same as a
// standard decoder (the receiving side's) reads them.
TEST(Utf8, MalformedInputBecomesOneReplacementPerMaximalSubpart) {
  const struct {
    std::string in;
    std::u16string out;
    bool wellFormed = false;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", u"Grüß 😀", true},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
      // The edges of the valid ranges, U+FFFD itself among them.
      {"\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBD\xF4\x8F\xBF\xBF", u"\u0800\uD7FF\uFFFD\U0010FFFF", true},
      // Truncated sequences: one replacement, the next character kept.
      {"\xC3(", {R, u'('}},
      {"\xE2\x82", {R}},
      {"\xE2\x82"
       "A",
       {R, u'A'}},
      {"\xF0\x9F\x98"
       "A",
       {R, u'A'}},
      {"x\xC2", {u'x', R}},
      // Bytes that can start nothing: one replacement each.
      {"\x80\xBF", {R, R}},
      {"\xF5\xFF", {R, R}},
      {"\xC0\x80", {R, R}},
      {"\xC1\xBF", {R, R}},
      // Overlong forms, surrogates and values beyond U+10FFFF fail at their
      // second byte, so every byte is replaced on its own.
      {"\xE0\x80\x80", {R, R, R}},
      {"\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"\xED\xA0\x80", {R, R, R}},
      {"\xF4\x90\x80\x80", {R, R, R, R}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromUtf8Lenient(c.in), c.out) << hex(c.in);
    std::u16string strict = u"left over";
    EXPECT_EQ(FromUtf8(c.in, strict), c.wellFormed) << hex(c.in);
    EXPECT_EQ(strict, c.wellFormed ? c.out : u"") << hex(c.in);
    if (c.wellFormed) {
      EXPECT_EQ(ToUtf8(c.out), c.in) << hex(c.in);
    }
  }
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacements) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {{u'a', char16_t(0xD800)}, "a\xEF\xBF\xBD"},
      {{char16_t(0xDC00), u'b'},
       "\xEF\xBF\xBD"
       "b"},
      {{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{char16_t(0xD83D), char16_t(0xDE00)}, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(c.in), c.out) << hex(c.out);
}

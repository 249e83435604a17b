/* The example's UTF-8 to UTF-16 conversion, on a table of arguments. */
#include <stdio.h>
#include <stdlib.h>

#include "utf16.h"

struct conversion {
  const char* what;
  const char* in;
  char16_t out[8];
};

int main(void) {
  static const struct conversion cases[] = {
      {"ASCII", "de_DE", u"de_DE"},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
      {"outside the BMP: a surrogate pair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"the last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a cut sequence", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"an overlong sequence", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  int failures = 0;
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    char16_t* got = utf16(cases[c].in);
    size_t i = 0;
    while (got && got[i] == cases[c].out[i] && got[i] != 0) ++i;
    if (!got || got[i] != cases[c].out[i]) {
      printf("FAILED: %s: unit %zu is U+%04X, not U+%04X\n", cases[c].what, i, got ? (unsigned)got[i] : 0u,
             (unsigned)cases[c].out[i]);
      ++failures;
    }
    free(got);
  }
  printf("%d passed, %d failed\n", (int)(sizeof cases / sizeof cases[0]) - failures, failures);
  return failures == 0 ? 0 : 1;
}

/*
 * utf16(): a UTF-16 copy of a UTF-8 argument, for the wizard library's C
 * interface. Characters above U+FFFF become surrogate pairs; a byte that does
 * not start a well-formed sequence (a stray continuation byte, a cut or
 * overlong sequence, a surrogate, a value past U+10FFFF) becomes U+FFFD.
 * The copy ends with a zero unit; the caller frees it.
 */
#ifndef VESK_WIZARD_UTF16_H
#define VESK_WIZARD_UTF16_H

#include <stdlib.h>
#include <string.h>
#include <uchar.h>

static char16_t* utf16(const char* text) {
  const unsigned char* in = (const unsigned char*)text;
  size_t length = strlen(text);
  /* Never more UTF-16 units than bytes. */
  char16_t* out = calloc(length + 1, sizeof(char16_t));
  size_t n = 0;
  size_t i = 0;
  if (!out) return NULL;
  while (i < length) {
    unsigned char c = in[i];
    size_t extra, k;
    unsigned long code, least;
    if (c < 0x80) {
      out[n++] = c;
      i += 1;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1Fu, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0Fu, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07u, least = 0x10000;
    } else {
      out[n++] = 0xFFFD;
      i += 1;
      continue;
    }
    for (k = 1; k <= extra && i + k < length && (in[i + k] & 0xC0) == 0x80; ++k)
      code = (code << 6) | (in[i + k] & 0x3Fu);
    if (k <= extra || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out[n++] = 0xFFFD;
      i += 1;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out[n++] = (char16_t)(0xD800 + (code >> 10));
      out[n++] = (char16_t)(0xDC00 + (code & 0x3FF));
    } else {
      out[n++] = (char16_t)code;
    }
    i += extra + 1;
  }
  return out;
}

#endif

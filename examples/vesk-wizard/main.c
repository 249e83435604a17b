/*
 * vesk-wizard: runs a wizard of local pages through the wizard library's C
 * interface. The program itself uses no toolkit: the library makes what it
 * needs for the run.
 */
#include <Enrolwise/Enrolwise.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

static void usage(FILE* out) {
  fputs(
      "usage: vesk-wizard [--resources FOLDER] [--locale NAME] [--parent PID] [--runs N]\n"
      "                   [--start PAGE]\n"
      "Runs the wizard from PAGE (a page file under FOLDER/Webdepot/, or an http or\n"
      "https address) N times (default 1) and prints each run's result code.\n"
      "FOLDER holds the pages for one locale (for example .../en-US).\n",
      out);
}

/* A UTF-16 copy of an ASCII or UTF-8 argument (characters above U+FFFF are
 * not expected in the arguments of this example). */
static char16_t* utf16(const char* text) {
  size_t length = strlen(text);
  char16_t* out = calloc(length + 1, sizeof(char16_t));
  size_t n = 0;
  if (!out) return NULL;
  for (size_t i = 0; i < length;) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x80) {
      out[n++] = c;
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < length) {
      out[n++] = (char16_t)(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
      i += 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < length) {
      out[n++] = (char16_t)(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
      i += 3;
    } else {
      out[n++] = u'?';
      i += 1;
    }
  }
  return out;
}

int main(int argc, char** argv) {
  const char* resources = NULL;
  const char* locale = NULL;
  const char* start = "Welcome.html";
  int parent = -1;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else if (value && strcmp(argv[i], "--resources") == 0) {
      resources = value;
    } else if (value && strcmp(argv[i], "--locale") == 0) {
      locale = value;
    } else if (value && strcmp(argv[i], "--start") == 0) {
      start = value;
    } else if (value && strcmp(argv[i], "--parent") == 0) {
      parent = atoi(value);
    } else if (value && strcmp(argv[i], "--runs") == 0) {
      runs = atoi(value);
    } else {
      usage(stderr);
      return 2;
    }
    ++i;
  }

  void* wizard = EWCreateInstance();
  if (!wizard) return 1;
  if (resources) {
    char16_t* text = utf16(resources);
    EWSetResourceLocation(wizard, text, -1);
    free(text);
  }
  if (locale) {
    char16_t* text = utf16(locale);
    EWSetLocale(wizard, text, -1);
    free(text);
  }
  EWSetParentPID(wizard, parent);

  char16_t* page = utf16(start);
  int last = 0;
  for (int run = 1; run <= runs; ++run) {
    last = EWRunWizard(wizard, page);
    printf("run %d: %d\n", run, last);
    fflush(stdout);
  }
  free(page);
  EWReleaseInstance(wizard);
  return last < 0 ? 1 : 0;
}

/*
 * vesk-wizard: runs a wizard of local pages through the wizard library's C
 * interface. The program itself uses no toolkit: the library makes what it
 * needs for the run.
 */
#include <Enrolwise/Enrolwise.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

#include "utf16.h"

static const char program[] = "vesk-wizard";

static void usage(FILE* out) {
  fputs(
      "usage: vesk-wizard [--resources FOLDER] [--locale NAME] [--parent PID] [--runs N]\n"
      "                   [--start PAGE]\n"
      "Runs the wizard from PAGE (a page file under FOLDER/Webdepot/, or an http or\n"
      "https address) N times (default 1) and prints each run's result code.\n"
      "FOLDER holds the pages for one locale (for example .../en-US).\n"
      "--version prints the version. Bad usage ends with exit status 2.\n",
      out);
}

/* The value after the option argv[*i]; without one the program ends. */
static const char* option_value(int argc, char** argv, int* i) {
  if (*i + 1 >= argc) {
    fprintf(stderr, "%s: %s needs a value (see --help)\n", program, argv[*i]);
    exit(2);
  }
  *i += 1;
  return argv[*i];
}

/* TEXT, the value of OPTION, as a whole number from LEAST to MOST; anything
 * else ends the program. */
static int number_value(const char* option, const char* text, long least, long most) {
  char* end = NULL;
  long number;
  errno = 0;
  number = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < least || number > most) {
    fprintf(stderr, "%s: %s takes a whole number from %ld to %ld, not \"%s\"\n", program, option, least, most,
            text);
    exit(2);
  }
  return (int)number;
}

int main(int argc, char** argv) {
  const char* resources = NULL;
  const char* locale = NULL;
  const char* start = "Welcome.html";
  int parent = -1;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else if (strcmp(argv[i], "--version") == 0) {
      printf("%s %s\n", program, VESK_EXAMPLE_VERSION);
      return 0;
    } else if (strcmp(argv[i], "--resources") == 0) {
      resources = option_value(argc, argv, &i);
    } else if (strcmp(argv[i], "--locale") == 0) {
      locale = option_value(argc, argv, &i);
    } else if (strcmp(argv[i], "--start") == 0) {
      start = option_value(argc, argv, &i);
    } else if (strcmp(argv[i], "--parent") == 0) {
      parent = number_value("--parent", option_value(argc, argv, &i), 1, INT_MAX);
    } else if (strcmp(argv[i], "--runs") == 0) {
      runs = number_value("--runs", option_value(argc, argv, &i), 0, 100000);
    } else {
      fprintf(stderr, "%s: unknown option %s (see --help)\n", program, argv[i]);
      return 2;
    }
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

/*
 * vesk-wizard: runs a wizard of local pages through the wizard library's C
 * interface. The program itself uses no toolkit: the library makes what it
 * needs for the run.
 */
#include <Enrolwise/Enrolwise.h>

#include <errno.h>
#include <getopt.h>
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
      "-h, --help prints this text; --version prints the version. Bad usage ends with\n"
      "exit status 2.\n",
      out);
}

/* Ends the program with exit status 2: MESSAGE names WHAT. */
static void bad_usage(const char* message, const char* what) {
  fprintf(stderr, "%s: ", program);
  fputs(message, stderr);
  fprintf(stderr, " %s (see --help)\n", what);
  exit(2);
}

/* TEXT, the value of OPTION, as a whole number from LEAST to MOST; anything
 * else ends the program. */
static int number_value(const char* option, const char* text, long least, long most) {
  char* end = NULL;
  long number;
  errno = 0;
  number = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < least || number > most) {
    fprintf(stderr, "%s: %s takes a whole number from %ld to %ld, not \"%s\" (see --help)\n", program, option,
            least, most, text);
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
  /* Long options only, besides -h; their values are above any letter. */
  enum { HELP = 'h', VERSION = 0x100, RESOURCES, LOCALE, START, PARENT, RUNS };
  static const struct option options[] = {
      {"help", no_argument, NULL, HELP},
      {"version", no_argument, NULL, VERSION},
      {"resources", required_argument, NULL, RESOURCES},
      {"locale", required_argument, NULL, LOCALE},
      {"start", required_argument, NULL, START},
      {"parent", required_argument, NULL, PARENT},
      {"runs", required_argument, NULL, RUNS},
      {NULL, 0, NULL, 0},
  };
  opterr = 0; /* the messages below name the option as typed */
  for (int found; (found = getopt_long(argc, argv, ":h", options, NULL)) != -1;) {
    switch (found) {
      case HELP:
        usage(stdout);
        return 0;
      case VERSION:
        printf("%s %s\n", program, VESK_EXAMPLE_VERSION);
        return 0;
      case RESOURCES:
        resources = optarg;
        break;
      case LOCALE:
        locale = optarg;
        break;
      case START:
        start = optarg;
        break;
      case PARENT:
        parent = number_value("--parent", optarg, 1, INT_MAX);
        break;
      case RUNS:
        runs = number_value("--runs", optarg, 0, 100000);
        break;
      default: {
        const struct option* entry = options;
        while (entry->name && (optopt == 0 || entry->val != optopt)) ++entry;
        if (entry->name) {
          fprintf(stderr, "%s: --%s %s (see --help)\n", program, entry->name,
                  found == ':' ? "needs a value" : "takes no value");
          return 2;
        }
        bad_usage("unknown option", argv[optind - 1]);
      }
    }
  }
  if (optind < argc) bad_usage("unexpected argument", argv[optind]);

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

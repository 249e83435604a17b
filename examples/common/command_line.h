#pragma once
// What every example program does with its command line, as users expect of
// a command: --help and --version, and an unknown option, a missing value or
// a value that is not a number named on stderr with exit status 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef VESK_EXAMPLE_VERSION
#error "VESK_EXAMPLE_VERSION is set by examples/CMakeLists.txt"
#endif

namespace vesk::examples {

/// Whether `argument` is --version; prints "PROGRAM VERSION" when it is.
inline bool isVersion(const char* program, const char* argument) {
  if (std::strcmp(argument, "--version") != 0) return false;
  std::printf("%s %s\n", program, VESK_EXAMPLE_VERSION);
  return true;
}

/// Ends the program: `argument` is not one of its options.
[[noreturn]] inline void unknownOption(const char* program, const char* argument) {
  std::fprintf(stderr, "%s: unknown option %s (see --help)\n", program, argument);
  std::exit(2);
}

/// The value after the option argv[i], moving i onto it; without one the
/// program ends.
inline const char* optionValue(const char* program, int argc, char** argv, int& i) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "%s: %s needs a value (see --help)\n", program, argv[i]);
    std::exit(2);
  }
  return argv[++i];
}

/// `text`, the value of `option`, as a whole number from `least` to `most`;
/// anything else (empty, trailing characters, out of range) ends the program.
inline long numberValue(const char* program, const char* option, const char* text, long least, long most) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < least || number > most) {
    std::fprintf(stderr, "%s: %s takes a whole number from %ld to %ld, not \"%s\"\n", program, option, least,
                 most, text);
    std::exit(2);
  }
  return number;
}

}  // namespace vesk::examples

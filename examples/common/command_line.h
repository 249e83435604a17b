#pragma once
// What every example program does with its command line, as users expect of
// a command: --help (also -h) and --version; --opt=value as well as
// --opt value; "--" ends the options; an unknown option, a missing value or
// a value that is not a number named on stderr with exit status 2. Programs
// without Qt read it with getopt_long (nextOption below), the Qt ones with
// QCommandLineParser (qt_command_line.h).
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef VESK_EXAMPLE_VERSION
#error "VESK_EXAMPLE_VERSION is set by examples/CMakeLists.txt"
#endif

namespace vesk::examples {

/// The values getopt_long returns for --help and -h, and for --version. A
/// program's own options take values from kFirstOption on, so that an
/// option can be told from a letter.
constexpr int kHelp = 'h';
constexpr int kVersion = 0x100;
constexpr int kFirstOption = 0x101;
constexpr option kHelpOption = {"help", no_argument, nullptr, kHelp};
constexpr option kVersionOption = {"version", no_argument, nullptr, kVersion};

/// Prints "PROGRAM VERSION".
inline void printVersion(const char* program) { std::printf("%s %s\n", program, VESK_EXAMPLE_VERSION); }

/// Ends the program: `message` on stderr, exit status 2.
[[noreturn]] inline void badUsage(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s (see --help)\n", program, message.c_str());
  std::exit(2);
}

/// The next option of argv as getopt_long reads it from `options` (a table
/// ended by a zero entry, holding kHelpOption and kVersionOption): its value,
/// or -1 once the options end (optind then names the first other argument).
/// Bad usage ends the program.
inline int nextOption(const char* program, int argc, char** argv, const option* options) {
  opterr = 0;  // the messages below name the option as typed
  const int found = getopt_long(argc, argv, ":h", options, nullptr);
  if (found != '?' && found != ':') return found;
  for (const option* entry = options; entry->name; ++entry) {
    if (optopt == 0 || entry->val != optopt) continue;
    badUsage(program,
             "--" + std::string(entry->name) + (found == ':' ? " needs a value" : " takes no value"));
  }
  if (optopt > 0 && optopt < kVersion) badUsage(program, std::string("unknown option -") + char(optopt));
  badUsage(program, std::string("unknown option ") + argv[optind - 1]);
}

/// Ends the program: `argument` is not an option, and the program takes no
/// more arguments.
[[noreturn]] inline void unexpectedArgument(const char* program, const char* argument) {
  badUsage(program, std::string("unexpected argument \"") + argument + "\"");
}

/// `text`, the value of `option`, as a whole number from `least` to `most`;
/// anything else (empty, trailing characters, out of range) ends the program.
inline long numberValue(const char* program, const char* option, const char* text, long least, long most) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < least || number > most) {
    badUsage(program, std::string(option) + " takes a whole number from " + std::to_string(least) + " to " +
                          std::to_string(most) + ", not \"" + text + "\"");
  }
  return number;
}

}  // namespace vesk::examples

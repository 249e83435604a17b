#pragma once
// What system this is: name, version, locale, and the project's own version.
//
// Thread-safe, does not throw; reads small local files and calls uname().

#include <string>
#include <string_view>

namespace vesk::platform {

struct SystemVersion {
  int major = 0;             // first number of VERSION_ID, else of the kernel release
  int minor = 0;             // second number, 0 when none
  int build = 0;             // third number, 0 when none
  std::string productName;   // os-release NAME, e.g. "Debian GNU/Linux"; "Linux" without one
  std::string prettyName;    // os-release PRETTY_NAME, e.g. "Debian GNU/Linux 12 (bookworm)"
  std::string versionText;   // os-release VERSION, else VERSION_ID, e.g. "12 (bookworm)"
  std::string kernel;        // uname: system name and release, e.g. "Linux 6.1.0-18-amd64"
  std::string machine;       // uname machine, e.g. "x86_64"
  int architectureBits = 0;  // width of the operating system: 64 or 32
};

/// The running system's description, from /etc/os-release (else
/// /usr/lib/os-release) and uname().
SystemVersion systemVersion();

/// Pure part of systemVersion(): fills the os-release fields from the file's
/// text (KEY=value lines; values plain, "double" or 'single' quoted, with
/// backslash escapes in double quotes; comments and other lines ignored).
SystemVersion parseOsRelease(std::string_view osReleaseText);

/// Splits "12.4.1" or "6.1.0-18-amd64" into major, minor, build (missing ones 0).
void parseVersionNumbers(std::string_view text, SystemVersion& into);

/// The user's message locale as language_TERRITORY, e.g. "en_US": the first set
/// of LC_ALL, LC_MESSAGES and LANG, without encoding and modifier. "C" and
/// "POSIX" (and nothing set) give "en_US".
std::string localeName();

/// Pure part of localeName(): the name from the three variables' values, each
/// possibly null.
std::string localeNameFrom(const char* lcAll, const char* lcMessages, const char* lang);

/// The numeric locale id of a locale name ("en_US" or "en-US", any case):
/// 1033 for en_US, 1031 for de_DE, ...; a language alone gives its main
/// territory; 1033 for an unknown name.
int localeId(std::string_view locale);

/// The project's version as four numbers, "major.minor.patch.tweak", e.g. "1.0.0.0".
std::string moduleVersion();

}  // namespace vesk::platform

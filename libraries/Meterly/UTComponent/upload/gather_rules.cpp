#include "gather_rules.h"

#include <platform/atomic_file.h>

#include "UTUtf8.h"

namespace meterly {

namespace {

bool endsWith(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isScratch(std::u16string_view name) {
  return name.empty() || name.front() == u'.' || vesk::platform::isTemporaryFileName(ToUtf8(name));
}

}  // namespace

bool IsTranscriptFileName(std::u16string_view name) {
  return !isScratch(name) && name.size() > 4 && endsWith(name, u".utt");
}

bool IsLogFileName(std::u16string_view name) {
  constexpr std::u16string_view kPrefix = u"METERLY_";
  return !isScratch(name) && name.size() > kPrefix.size() + 4 &&
         name.compare(0, kPrefix.size(), kPrefix) == 0 && endsWith(name, u".log");
}

bool IsPayloadArchiveName(std::u16string_view name) {
  if (name == u".zip") return true;
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.zip"
  if (name.size() != 42 || !endsWith(name, u".zip") || name[0] != u'{' || name[37] != u'}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const char16_t c = name[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (dash ? c != u'-' : !hex) return false;
  }
  return true;
}

std::size_t TakeWithinLimit(const std::vector<std::uint64_t>& sizes, std::uint64_t limit,
                            std::uint64_t& total) {
  std::size_t taken = 0;
  for (std::uint64_t size : sizes) {
    total += size;
    if (total > limit) break;
    ++taken;
  }
  return taken;
}

}  // namespace meterly

#include "gather_rules.h"

#include <platform/atomic_file.h>

#include "utf_text.h"

namespace meterly {

namespace {

bool endsWith(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isScratch(std::u16string_view name) {
  return name.empty() || name.front() == u'.' || vesk::platform::isTemporaryFileName(utf16ToUtf8(name));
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

#pragma once
// What the fuzzer and the corpus replay do with one input: the steps a load,
// a typed read and a save take with a file's plain text.

#include <string_view>

#include "config/UTConfigCommon.h"
#include "config/UTConfigText.h"

namespace meterly_test {

/// Reads `text` as each of the three files, checks every value it gives as a
/// number and as a flag, and writes two changes onto it. False when a save
/// gave a text that does not read back with its changes.
inline bool ReadAndSaveConfigText(std::string_view text) {
  using namespace meterly;
  const std::map<WideString, WideString> changes = {{u"LastSendTimestamp", u"1234"},
                                                    {u"TarnwickLogin", u"fuzz"}};
  for (int type : {UT_FILE_MACHINE, UT_FILE_USER, UT_FILE_PRODUCT}) {
    WideString version;
    for (bool firstWins : {false, true}) {
      if (auto values = ParseConfigText(text, &version, firstWins)) {
        for (const auto& [key, value] : *values) {
          if (auto number = ParseInteger(value)) InRange(*number, UT_RANGE_LOG_LEVEL);
          ParseFlag(value);
        }
      }
    }
    const std::string merged = MergeConfigText(text, type, u"1.0.0.0", changes);
    // A save that could not be read back is refused; one that is made holds its changes.
    if (!merged.empty() && !HoldsChanges(merged, u"1.0.0.0", changes)) return false;
  }
  return true;
}

}  // namespace meterly_test

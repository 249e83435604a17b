#pragma once
// Log lines that a plain decision produces for its caller to write.

#include <string>
#include <vector>

namespace meterly {

struct LogNote {
  int level;         ///< the logger's level, 1 (errors) to 5 (details)
  std::string text;  ///< UTF-8, as it goes into the log
};

using LogNotes = std::vector<LogNote>;

}  // namespace meterly

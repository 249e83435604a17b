#pragma once
// Helpers shared by the network half's tests.

#include <QString>

#include <string>

namespace vesk::enrolwise::testing {

/// The UTF-8 text of a file, empty when it cannot be read.
QString fileText(const std::string& path);

}  // namespace vesk::enrolwise::testing

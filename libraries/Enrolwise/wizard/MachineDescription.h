#pragma once
// The operating-system name of the wizard's machine description, as a plain
// function of the platform's version record.

#include <QString>

#include "platform/system_info.h"

namespace vesk::enrolwise {

/// Architecture text of a machine name: " x64", " x86", " Intel Itanium
/// Processor Family", or "Undetermined" for any other processor.
QString architectureText(const platform::SystemVersion& version);
/// The system's name with its architecture and " Edition": the known names by
/// version number for Windows, the platform's own name everywhere else;
/// "Undetermined" in its place when the record names no system.
QString operatingSystemName(const platform::SystemVersion& version);

}  // namespace vesk::enrolwise

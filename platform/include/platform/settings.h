#pragma once
// Deployment settings: every host, URL and credential the libraries use.

#include <string>

namespace vesk::platform {

enum class Setting {
#define VESK_SETTING(name, value, scope, what) name,
#include <platform/settings_table.h>
#undef VESK_SETTING
};

/// The setting's value: for a Runtime setting the environment variable
/// VESK_<NAME> when it is set (even to an empty text), otherwise the value
/// built in. Thread-safe; reads the environment on every call.
std::string setting(Setting which);

/// "VESK_" followed by the setting's name, e.g. "VESK_PROBE_HOST".
const char* settingVariable(Setting which);

}  // namespace vesk::platform

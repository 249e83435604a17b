#include <platform/settings.h>

#include <cstdlib>

#include "vesk_builtin_settings.h"

namespace vesk::platform {
namespace {

enum class Scope { Runtime, BuildOnly };

struct Entry {
  const char* variable;
  const char* builtIn;
  Scope scope;
};

constexpr Entry kEntries[] = {
#define VESK_SETTING(name, value, scope, what) {"VESK_" #name, VESK_BUILTIN_##name, Scope::scope},
#include <platform/settings_table.h>
#undef VESK_SETTING
};

const Entry& entry(Setting which) { return kEntries[static_cast<int>(which)]; }

}  // namespace

std::string setting(Setting which) {
  const Entry& e = entry(which);
  if (e.scope == Scope::Runtime) {
    if (const char* fromEnvironment = std::getenv(e.variable)) return fromEnvironment;
  }
  return e.builtIn;
}

const char* settingVariable(Setting which) { return entry(which).variable; }

}  // namespace vesk::platform

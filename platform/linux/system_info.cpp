#include <platform/system_info.h>

#include <platform/atomic_file.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include <sys/utsname.h>

namespace vesk::platform {
namespace {

struct LocaleEntry {
  const char* name;
  int id;
};

// The main territory of each language comes first: a language alone maps to it.
constexpr LocaleEntry kLocales[] = {
    {"en_US", 1033},  {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153},
    {"en_IN", 16393}, {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"fr_FR", 1036}, {"fr_BE", 2060},
    {"fr_CA", 3084},  {"fr_CH", 4108}, {"es_ES", 3082}, {"es_MX", 2058}, {"it_IT", 1040}, {"it_CH", 2064},
    {"pt_BR", 1046},  {"pt_PT", 2070}, {"nl_NL", 1043}, {"nl_BE", 2067}, {"ja_JP", 1041}, {"ko_KR", 1042},
    {"zh_CN", 2052},  {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"ru_RU", 1049}, {"pl_PL", 1045},
    {"cs_CZ", 1029},  {"sk_SK", 1051}, {"hu_HU", 1038}, {"ro_RO", 1048}, {"bg_BG", 1026}, {"hr_HR", 1050},
    {"sl_SI", 1060},  {"sr_RS", 9242}, {"uk_UA", 1058}, {"el_GR", 1032}, {"tr_TR", 1055}, {"sv_SE", 1053},
    {"da_DK", 1030},  {"nb_NO", 1044}, {"fi_FI", 1035}, {"is_IS", 1039}, {"et_EE", 1061}, {"lv_LV", 1062},
    {"lt_LT", 1063},  {"he_IL", 1037}, {"ar_SA", 1025}, {"th_TH", 1054}, {"vi_VN", 1066}, {"id_ID", 1057},
    {"ms_MY", 1086},  {"hi_IN", 1081}, {"ca_ES", 1027}, {"eu_ES", 1069},
};

constexpr int kDefaultLocaleId = 1033;

std::string unquoted(std::string_view value) {
  std::string out;
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    return std::string(value.substr(1, value.size() - 2));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return std::string(value);
}

}  // namespace

void parseVersionNumbers(std::string_view text, SystemVersion& into) {
  int* fields[] = {&into.major, &into.minor, &into.build};
  for (int* field : fields) *field = 0;
  std::size_t i = 0;
  for (int* field : fields) {
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return;
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000)
      value = value * 10 + (text[i++] - '0');
    *field = value;
    if (i >= text.size() || text[i] != '.') return;
    ++i;
  }
}

SystemVersion parseOsRelease(std::string_view osReleaseText) {
  SystemVersion version;
  std::string versionId;
  std::istringstream lines{std::string(osReleaseText)};
  std::string line;
  while (std::getline(lines, line)) {
    const auto equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    std::string_view raw(line);
    raw.remove_prefix(equals + 1);
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.back()))) raw.remove_suffix(1);
    const std::string value = unquoted(raw);
    if (key == "NAME")
      version.productName = value;
    else if (key == "PRETTY_NAME")
      version.prettyName = value;
    else if (key == "VERSION")
      version.versionText = value;
    else if (key == "VERSION_ID")
      versionId = value;
  }
  if (version.versionText.empty()) version.versionText = versionId;
  parseVersionNumbers(versionId, version);
  if (version.productName.empty()) version.productName = "Linux";
  if (version.prettyName.empty()) version.prettyName = version.productName;
  return version;
}

SystemVersion systemVersion() {
  std::string text;
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (auto content = readFile(file, 1 << 16)) {
      text = std::move(*content);
      break;
    }
  }
  SystemVersion version = parseOsRelease(text);
  struct utsname names {};
  if (uname(&names) == 0) {
    version.kernel = std::string(names.sysname) + " " + names.release;
    version.machine = names.machine;
    // A rolling release has no VERSION_ID: take the kernel's numbers.
    if (version.major == 0) parseVersionNumbers(names.release, version);
  }
  // The system's width, not this build's: a 32-bit build on a 64-bit kernel says 64.
  version.architectureBits =
      version.machine.find("64") != std::string::npos || version.machine == "s390x" ? 64 : 32;
  return version;
}

std::string localeNameFrom(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* chosen = nullptr;
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value && *value) {
      chosen = value;
      break;
    }
  }
  if (!chosen) return "en_US";
  std::string name(chosen);
  name = name.substr(0, name.find_first_of(".@:"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  return name;
}

std::string localeName() {
  return localeNameFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

int localeId(std::string_view locale) {
  std::string language, territory;
  std::size_t i = 0;
  for (; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
    language += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
  if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
    for (++i; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
      territory += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i])));
  }
  if (language.empty()) return kDefaultLocaleId;
  const std::string wanted = language + "_" + territory;
  for (const LocaleEntry& entry : kLocales)
    if (wanted == entry.name) return entry.id;
  // An unknown territory of a known language, or a language alone: its main territory.
  for (const LocaleEntry& entry : kLocales)
    if (std::string_view(entry.name).substr(0, language.size() + 1) == language + "_") return entry.id;
  return kDefaultLocaleId;
}

std::string moduleVersion() {
  std::istringstream numbers(VESK_PROJECT_VERSION);
  int value[4] = {0, 0, 0, 0};
  char dot = 0;
  for (int k = 0; k < 4; ++k) {
    if (!(numbers >> value[k])) break;
    if (!(numbers >> dot) || dot != '.') break;
  }
  return std::to_string(value[0]) + "." + std::to_string(value[1]) + "." + std::to_string(value[2]) + "." +
         std::to_string(value[3]);
}

}  // namespace vesk::platform

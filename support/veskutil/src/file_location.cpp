#include <veskutil/veskutil.h>

#include <platform/folders.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

/// "de", "de_DE", "pt-BR": letters, one separator, letters.
bool isLocaleName(const std::string& locale) {
  if (locale.size() < 2 || locale.size() > 12) return false;
  int separators = 0;
  for (char c : locale) {
    if (c == '_' || c == '-')
      ++separators;
    else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  }
  return separators <= 1 && locale.front() != '_' && locale.front() != '-' && locale.back() != '_' &&
         locale.back() != '-';
}

bool isFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

TStr VeskUtil::getVeskFileLocation(int kind, const TStr& locale) {
  if (kind != kWebContent) return {};
  const fs::path base =
      vesk::platform::programDataFolder(reinterpret_cast<const void*>(&isFolder)) / "kvohost";
  if (isLocaleName(locale.toUtf8()) && isFolder(base / locale.toUtf8() / "Webdepot"))
    return TStr((base / locale.toUtf8()).string() + "/");
  return isFolder(base) ? TStr(base.string() + "/") : TStr();
}

#include "util/UTUtilities.h"

#include <platform/atomic_file.h>
#include <platform/folders.h>
#include <platform/module.h>
#include <platform/settings.h>
#include <platform/system_info.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>

namespace meterly {
namespace fs = std::filesystem;

// ---- Paths ------------------------------------------------------------------

fs::path ToPath(WideView path) { return fs::path(ToUtf8(path)); }

WideString FromPath(const fs::path& path) { return FromUtf8Lenient(path.native()); }

WideString Widen(std::string_view ascii) { return FromUtf8Lenient(ascii); }

// ---- Scrambling -------------------------------------------------------------

const std::string& ScrambleKey() {
  static const std::string key = vesk::platform::setting(vesk::platform::Setting::USAGE_SCRAMBLE_KEY);
  return key;
}

std::size_t ScrambleBuffer(const unsigned char* input, std::size_t inputLength, unsigned char* output,
                           std::size_t outputLength, const char* key) {
  std::size_t keyLength = key ? std::char_traits<char>::length(key) : 0;
  if (!input || !output || keyLength == 0) return 0;
  std::size_t n = inputLength < outputLength ? inputLength : outputLength;
  for (std::size_t i = 0; i < n; ++i) output[i] = input[i] ^ static_cast<unsigned char>(key[i % keyLength]);
  return n;
}

std::string ScrambleBytes(std::string_view bytes, std::string_view key) {
  std::string out(bytes.size(), '\0');
  if (key.empty()) return std::string(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                               static_cast<unsigned char>(key[i % key.size()]));
  return out;
}

bool ScrambleFileInPlace(WideView path, const char* key, bool enabled) {
  if (!enabled) return true;
  if (path.empty() || !key || !*key) return false;
  fs::path file = ToPath(path);
  auto bytes = vesk::platform::readFile(file);
  if (!bytes || bytes->empty()) return false;
  return vesk::platform::replaceFile(file, ScrambleBytes(*bytes, key));
}

// ---- Files and folders ------------------------------------------------------

bool FileExists(WideView path) {
  if (path.empty()) return false;
  std::error_code error;
  return fs::exists(ToPath(path), error) && !error;
}

bool IsDirectory(WideView path) {
  if (path.empty()) return false;
  std::error_code error;
  return fs::is_directory(ToPath(path), error);
}

bool RemoveFile(WideView path) {
  if (path.empty()) return false;
  std::error_code error;
  fs::path file = ToPath(path);
  if (fs::is_directory(fs::symlink_status(file, error))) return false;
  return fs::remove(file, error) && !error;
}

bool MoveFileReplacing(WideView source, WideView target) {
  if (source.empty() || target.empty()) return false;
  std::error_code error;
  fs::rename(ToPath(source), ToPath(target), error);  // replaces the target in one step
  return !error;
}

bool CopyFileReplacing(WideView source, WideView target) {
  if (source.empty() || target.empty()) return false;
  std::error_code error;
  fs::copy_file(ToPath(source), ToPath(target), fs::copy_options::overwrite_existing, error);
  return !error;
}

std::uint32_t GetFileSize(WideView path) {
  if (path.empty()) return 0;
  std::error_code error;
  fs::path file = ToPath(path);
  if (!fs::is_regular_file(file, error)) return 0;
  auto size = fs::file_size(file, error);
  return error ? 0 : static_cast<std::uint32_t>(size);
}

std::int32_t GetLastWriteTime(WideView path) {
  if (path.empty()) return -1;
  fs::path file = ToPath(path);
  std::error_code error;
  if (!fs::exists(file, error)) return -1;
  auto stamp = fs::last_write_time(file);  // throws on a file-system error
  auto system = std::chrono::time_point_cast<std::chrono::seconds>(stamp - fs::file_time_type::clock::now() +
                                                                   std::chrono::system_clock::now());
  return static_cast<std::int32_t>(system.time_since_epoch().count());
}

WideString GetFileName(WideView path, bool mustExist) {
  if (path.empty()) return {};
  if (mustExist && !FileExists(path)) return {};
  std::size_t slash = path.find_last_of(kPathSeparator);
  return WideString(slash == WideView::npos ? path : path.substr(slash + 1));
}

void ListLogFiles(WideView folder, std::vector<WideString>& list) {
  if (folder.empty()) return;
  std::error_code error;
  for (fs::directory_iterator it(ToPath(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    std::string name = it->path().filename().native();
    if (name.rfind("METERLY_", 0) == 0) list.push_back(FromPath(it->path()));
  }
}

std::vector<WideString> ListFolder(WideView folder, bool foldersOnly) {
  std::vector<WideString> entries;
  if (folder.empty()) return entries;
  std::error_code error;
  for (fs::directory_iterator it(ToPath(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    bool isFolder = it->is_directory(typeError);
    if (isFolder == foldersOnly) entries.push_back(FromPath(it->path()));
  }
  return entries;
}

bool IsTrustedFile(WideView path) {
  if (path.empty()) return false;
  return vesk::platform::checkFileTrust(ToPath(path)) == vesk::platform::FileTrust::Trusted;
}

bool IsFileWritable(WideView path) {
  if (path.empty()) return false;
  std::FILE* file = std::fopen(ToUtf8(path).c_str(), "r+");
  if (!file) return false;
  std::fclose(file);
  return true;
}

bool CanCreateFolderIn(WideView path) {
  WideString guid;
  if (path.empty() || !NewGuidString(guid)) return false;
  fs::path probe = ToPath(path) / ToPath(guid);
  std::error_code error;
  bool created = fs::create_directory(probe, error) && !error;
  if (created) fs::remove(probe, error);
  return created;
}

bool CreateFolderTree(WideView path, bool ownerOnly) {
  if (path.empty()) return false;
  std::error_code error;
  fs::path folder = ToPath(path);
  if (!folder.has_filename()) folder = folder.parent_path();
  if (fs::exists(folder, error)) return fs::is_directory(folder, error);
  fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !fs::exists(parent, error)) {
    if (!CreateFolderTree(FromPath(parent), ownerOnly)) return false;
  }
  if (fs::create_directory(folder, error) && !error) {
    fs::permissions(folder,
                    ownerOnly ? fs::perms::owner_all
                              : fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, error);
  }
  return fs::is_directory(folder, error);
}

bool GetAppDataFolder(WideString& out) {
  fs::path folder = vesk::platform::userDataFolder();
  if (folder.empty()) return false;
  out = FromPath(folder);
  return true;
}

bool GetCommonAppDataFolder(WideString& out) {
  fs::path folder = vesk::platform::commonDataFolder();
  if (folder.empty()) return false;
  out = FromPath(folder);
  return true;
}

WideString JoinPath(WideView folder, WideView name) {
  WideString joined(folder);
  if (!joined.empty() && joined.back() != kPathSeparator) joined += kPathSeparator;
  std::size_t start = 0;
  while (start < name.size() && name[start] == kPathSeparator) ++start;
  joined += name.substr(start);
  return joined;
}

// ---- Time, identifiers, versions ---------------------------------------------

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

WideString FormatLogTimeStamp() {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%3s %3s %2d %04d %02d:%02d:%02d.%06d", days[local.tm_wday % 7],
                months[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(millis * 1000));
  return Widen(text);
}

int GetGmtOffsetMinutes() {
  tzset();
  return static_cast<int>(-timezone / 60);
}

WideString FormatFileStampAt(std::int64_t secondsSince1970) {
  std::time_t seconds = static_cast<std::time_t>(secondsSince1970);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%d_%d_%d_%d_%d_%d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return Widen(text);
}

WideString FormatFileStamp() { return FormatFileStampAt(NowSeconds()); }

bool NewGuidString(WideString& out) {
  try {
    static thread_local std::mt19937_64 generator([] {
      std::random_device device;
      std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
      return std::mt19937_64(seed);
    }());
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      std::uint64_t value = generator();
      for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<unsigned char>(value >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
    static const char hex[] = "0123456789ABCDEF";
    WideString text = u"{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
      text += static_cast<char16_t>(hex[bytes[i] >> 4]);
      text += static_cast<char16_t>(hex[bytes[i] & 0x0F]);
    }
    text += u'}';
    out = std::move(text);
    return true;
  } catch (...) {
    return false;
  }
}

void GetModuleFileVersion(WideView, WideString& out) { out = Widen(vesk::platform::moduleVersion()); }

int GetOSBitness() {
  int bits = vesk::platform::systemVersion().architectureBits;
  return bits ? bits : static_cast<int>(sizeof(void*) * 8);
}

// ---- Wide text helpers -------------------------------------------------------

char16_t* DuplicateWideText(WideView text) {
  auto* copy = new char16_t[text.size() + 1]();
  text.copy(copy, text.size());
  return copy;
}

WideString TruncateAtNul(WideView text) {
  std::size_t nul = text.find(u'\0');
  return WideString(nul == WideView::npos ? text : text.substr(0, nul));
}

}  // namespace meterly

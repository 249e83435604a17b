#include "config/UTXMLConfig.h"

#include <platform/atomic_file.h>
#include <platform/folders.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "util/UTLoggerManager.h"

namespace meterly {
namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_scramblingOn{true};
}  // namespace

bool IsConfigScramblingOn() { return g_scramblingOn.load(); }
void SwitchConfigScramblingOff() { g_scramblingOn.store(false); }

CUTXMLConfig::CUTXMLConfig(int type, const WideString& folderName)
    : type_(type), fileName_(ConfigFileName(type)) {
  WideString special;
  bool found = type == UT_FILE_MACHINE ? GetCommonAppDataFolder(special) : GetAppDataFolder(special);
  if (!found || special.empty()) return;
  folder_ = JoinPath(JoinPath(special, u"Tarnwick"), folderName);
  if (folder_.back() != kPathSeparator) folder_ += kPathSeparator;
  lockName_ = ConfigFileLockName(folder_ + fileName_);
  hasDocument_ = true;
}

CUTXMLConfig::~CUTXMLConfig() = default;

UTLockScope CUTXMLConfig::Scope() const {
  return type_ == UT_FILE_MACHINE ? UTLockScope::Machine : UTLockScope::User;
}

const WideString& CUTXMLConfig::LockName() const {
  // A per-user file's lock lies beside it and is named for it.
  return type_ == UT_FILE_MACHINE ? lockName_ : fileName_;
}

bool CUTXMLConfig::MayUseFile() const {
  if (type_ != UT_FILE_MACHINE) return true;
  // The machine file lies in a folder that other users may write to: one
  // they could have written is not used, and one this process may not write
  // is not read (its keys live in the user file). Decided before its lock,
  // which any user can hold.
  const WideString path = FullPath();
  if (!FileExists(path)) return CreateFolderTree(folder_, false) && CanCreateFolderIn(folder_);
  return IsTrustedFile(path) && IsFileWritable(path);
}

std::optional<std::string> CUTXMLConfig::ReadPlainText() {
  WideString path = FullPath();
  // Whatever folder it lies in: a file someone else may have written is not read.
  if (!IsTrustedFile(path)) return std::nullopt;
  // A file this process cannot write is not read: its keys take their defaults.
  if (!IsFileWritable(path)) return std::nullopt;
  auto bytes = vesk::platform::readFile(ToPath(path));
  if (!bytes || bytes->empty()) return std::nullopt;
  if (IsConfigScramblingOn()) return ScrambleBytes(*bytes, ScrambleKey());
  return bytes;
}

bool CUTXMLConfig::WriteBytes(const std::string& plainText) {
  std::string bytes = IsConfigScramblingOn() ? ScrambleBytes(plainText, ScrambleKey()) : plainText;
  // The machine file is read by every user of the machine; the others are private.
  return vesk::platform::replaceFile(ToPath(FullPath()), bytes, type_ == UT_FILE_MACHINE ? 0644 : 0600);
}

bool CUTXMLConfig::WriteDefaultFile() {
  if (!hasDocument_) {
    writable_ = false;
    return false;
  }
  if (broken_) return false;
  RefreshScramblingSwitch();
  CreateFolderTree(folder_, type_ != UT_FILE_MACHINE);
  CUTFileLock lock(LockName(), Scope(), folder_);
  if (!lock.IsLocked()) return false;
  // The file was found missing or damaged before the lock was had: one that
  // another process saved since then is kept.
  if (auto text = ReadPlainText(); text && ParseConfigText(*text)) return true;
  // A file that exists but may not be written stays as it is, whatever the folder allows.
  if ((FileExists(FullPath()) && !IsFileWritable(FullPath())) ||
      !WriteBytes(DefaultConfigText(type_, ClientVersion()))) {
    broken_ = true;
    return false;
  }
  return true;
}

std::optional<std::string> CUTXMLConfig::LoadFile() {
  if (!hasDocument_) {
    writable_ = false;
    return std::nullopt;
  }
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  if (broken_) return std::nullopt;
  if (!MayUseFile()) {
    broken_ = true;
    return std::nullopt;
  }
  if (!FileExists(FullPath()) && !WriteDefaultFile()) return std::nullopt;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<std::map<WideString, WideString>> values;
    std::optional<std::string> text;
    WideString version;
    {
      // The machine file's writers replace it whole, so its readers need no
      // lock, which any user of the machine can hold: another user may delay
      // a write of it, never what a process is configured to do.
      std::optional<CUTFileLock> lock;
      if (type_ != UT_FILE_MACHINE) lock.emplace(LockName(), Scope(), folder_);
      // Not had in time: nothing is known of the file now; it is not replaced.
      if (lock && !lock->IsLocked()) return std::nullopt;
      text = ReadPlainText();
      if (text) values = ParseConfigText(*text, &version);
    }
    if (values) {
      TakeValues(*values);
      savedVersion_ = version;
      loaded_ = true;
      return text;
    }
    // Empty, unreadable, not XML or past the guards: start again from the defaults.
    if (attempt == 0 && text && !text->empty()) {
      std::string path = ToUtf8(FullPath());
      UTLog(UT_LOG_ERROR, "%s is damaged; it is replaced by its defaults", path.c_str());
    }
    if (attempt == 0 && !WriteDefaultFile()) break;
  }
  broken_ = true;
  return std::nullopt;
}

void CUTXMLConfig::Load() {
  if (!hasDocument_) {
    writable_ = false;
    return;
  }
  if (!LoadFile()) {
    writable_ = false;
    return;
  }
  std::error_code error;
  fs::permissions(ToPath(FullPath()), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  error);
  writable_ = IsFileWritable(FullPath());
}

const WideString* CUTXMLConfig::GetValue(const WideString& key, bool reload) {
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  if (reload) {
    // A file that cannot be read again keeps the values last read.
    if (auto text = LoadFile(); text && !pending_.count(key)) {
      // Of two elements of the key's name, a reload takes the first.
      if (auto first = ParseConfigText(*text, nullptr, true)) {
        auto it = first->find(key);
        if (it != first->end()) values_[key] = it->second;
      }
    }
  }
  auto it = values_.find(key);
  if (it == values_.end() || it->second.empty()) return nullptr;
  return &it->second;
}

std::optional<WideString> CUTXMLConfig::ReadValue(const WideString& key, bool reload) {
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  if (const WideString* value = GetValue(key, reload)) return *value;
  return std::nullopt;
}

void CUTXMLConfig::SetValue(const WideString& key, const WideString& value, bool saveNow) {
  if (!hasDocument_) return;
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  values_[key] = value;
  if (broken_) return;
  pending_[key] = value;
  if (saveNow) Save();
}

bool CUTXMLConfig::Save() {
  if (!hasDocument_) return false;
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  if (broken_) return false;
  WideString version = ClientVersion();
  // The file already holds all of it; or this object never read it, and has
  // no change for it (its lock was not had in time).
  if (pending_.empty() && (savedVersion_ == version || !loaded_)) return true;
  if (!MayUseFile()) return false;
  RefreshScramblingSwitch();
  CreateFolderTree(folder_, type_ != UT_FILE_MACHINE);
  CUTFileLock lock(LockName(), Scope(), folder_);
  if (!lock.IsLocked()) return false;
  // Only this process's changes go onto what the file holds now, so a save
  // never undoes what another process saved meanwhile.
  if (FileExists(FullPath()) && !IsFileWritable(FullPath())) return false;
  std::string current = ReadPlainText().value_or(std::string());
  // Compared with what the file holds now, not with this object's older copy:
  // a value another process changed meanwhile is written again.
  if (HoldsChanges(current, version, pending_)) {
    pending_.clear();
    savedVersion_ = version;
    if (auto fileValues = ParseConfigText(current)) TakeValues(*fileValues);
    return true;
  }
  // Empty when the result would not read back with every change.
  std::string merged = MergeConfigText(current, type_, version, pending_);
  if (merged.empty() || !WriteBytes(merged)) return false;
  pending_.clear();
  savedVersion_ = version;
  if (auto values = ParseConfigText(merged)) TakeValues(*values);
  return true;
}

void CUTXMLConfig::TakeValues(const std::map<WideString, WideString>& fileValues) {
  values_ = fileValues;
  for (const auto& [key, value] : pending_) values_[key] = value;
}

WideString ClientVersion() {
  static const WideString version = [] {
    WideString text;
    GetModuleFileVersion(u"libMeterly.so", text);
    return text;
  }();
  return version;
}

void RefreshScramblingSwitch() {
  WideString common;
  if (!GetCommonAppDataFolder(common)) return;
  // The all-users folder may be one that others write to: a marker counts
  // only when nobody but root or this user can have made it, or every file
  // would be read as broken and replaced by its defaults.
  const WideString marker = JoinPath(JoinPath(JoinPath(common, u"Tarnwick"), u"METERLY"), u"decode.xml");
  if (IsTrustedFile(marker)) SwitchConfigScramblingOff();
}

}  // namespace meterly

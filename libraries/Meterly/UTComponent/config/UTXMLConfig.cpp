#include "config/UTXMLConfig.h"

#include <platform/atomic_file.h>

#include <tinyxml.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "util/UTLoggerManager.h"

namespace meterly {
namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_scramblingOn{true};

std::string PrintDocument(const TiXmlDocument& document, bool crlf) {
  std::string text = PrintXmlDocument(document);
  if (!crlf) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void AddDefaultKeys(TiXmlElement& root, int type) {
  for (const auto& [name, key] : ConfigKeyTable()) {
    if (key.fileNumber != type) continue;
    TiXmlElement element(ToUtf8(name));
    element.SetAttribute("value", ToUtf8(key.defaultValue));
    root.InsertEndChild(element);
  }
}

TiXmlDocument DefaultDocument(int type, WideView version) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement root(ConfigRootElement(type));
  root.SetAttribute("version", ToUtf8(version));
  AddDefaultKeys(root, type);
  document.InsertEndChild(root);
  return document;
}

}  // namespace

std::string PrintXmlDocument(const TiXmlDocument& document) {
  // Printed into memory: the file printer's layout without touching a disk.
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  if (!stream) return {};
  document.Print(stream);
  std::fclose(stream);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}

bool IsConfigScramblingOn() { return g_scramblingOn.load(); }
void SwitchConfigScramblingOff() { g_scramblingOn.store(false); }

const char16_t* ConfigFileName(int type) {
  switch (type) {
    case UT_FILE_MACHINE:
      return u"ProdInd_UserInd.cur";
    case UT_FILE_USER:
      return u"ProdInd_UserDep.cur";
    default:
      return u"ProdDep_UserDep.cur";
  }
}

const char* ConfigRootElement(int type) {
  switch (type) {
    case UT_FILE_MACHINE:
      return "PROD_IND_USER_IND";
    case UT_FILE_USER:
      return "PROD_IND_USER_DEP";
    default:
      return "PROD_DEP_USER_DEP";
  }
}

std::optional<std::map<WideString, WideString>> ParseConfigText(std::string_view xml, WideString* version) {
  TiXmlDocument document;
  std::string text(xml);
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  const TiXmlElement* root = document.RootElement();
  if (!root) return std::nullopt;
  if (version) {
    const char* attribute = root->Attribute("version");
    *version = attribute ? FromUtf8Lenient(attribute) : WideString();
  }
  std::map<WideString, WideString> values;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const TiXmlAttribute* first = e->FirstAttribute();
    if (!first) continue;
    values[FromUtf8Lenient(e->ValueStr())] = FromUtf8Lenient(first->ValueStr());
  }
  return values;
}

std::string DefaultConfigText(int type, WideView version) {
  return PrintDocument(DefaultDocument(type, version), true);
}

std::string MergeConfigText(std::string_view xml, int type, WideView version,
                            const std::map<WideString, WideString>& changes) {
  TiXmlDocument document;
  std::string text(xml);
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (!document.RootElement()) document = DefaultDocument(type, version);
  TiXmlElement* root = document.RootElement();
  root->SetAttribute("version", ToUtf8(version));
  for (const auto& [key, value] : changes) {
    std::string name = ToUtf8(key);
    TiXmlElement* element = root->FirstChildElement(name);
    if (!element) {
      TiXmlElement added(name);
      added.SetAttribute("value", ToUtf8(value));
      root->InsertEndChild(added);
    } else if (TiXmlAttribute* first = element->FirstAttribute()) {
      first->SetValue(ToUtf8(value));
    } else {
      element->SetAttribute("value", ToUtf8(value));
    }
  }
  return PrintDocument(document, true);
}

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

std::optional<std::string> CUTXMLConfig::ReadPlainText() {
  WideString path = FullPath();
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
  CUTFileLock lock(lockName_, Scope());
  if (!lock.IsLocked()) return false;
  // A file that exists but may not be written stays as it is, whatever the folder allows.
  if ((FileExists(FullPath()) && !IsFileWritable(FullPath())) ||
      !WriteBytes(DefaultConfigText(type_, ClientVersion()))) {
    broken_ = true;
    return false;
  }
  return true;
}

bool CUTXMLConfig::LoadFile() {
  if (!hasDocument_) {
    writable_ = false;
    return false;
  }
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  if (!FileExists(FullPath()) && !WriteDefaultFile()) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<std::map<WideString, WideString>> values;
    WideString version;
    {
      CUTFileLock lock(lockName_, Scope());
      if (!lock.IsLocked()) return false;
      if (auto text = ReadPlainText()) values = ParseConfigText(*text, &version);
    }
    if (values) {
      TakeValues(*values);
      savedVersion_ = version;
      return true;
    }
    // Empty, unreadable or not XML: start again from the defaults.
    if (attempt == 0 && !WriteDefaultFile()) break;
  }
  broken_ = true;
  return false;
}

void CUTXMLConfig::Load() {
  if (!hasDocument_) {
    writable_ = false;
    return;
  }
  if (!LoadFile()) return;
  std::error_code error;
  fs::permissions(ToPath(FullPath()), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  error);
  writable_ = IsFileWritable(FullPath());
}

const WideString* CUTXMLConfig::GetValue(const WideString& key, bool reload) {
  std::lock_guard<std::recursive_mutex> guard(documentLock_);
  if (reload && !LoadFile()) return nullptr;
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
  if (pending_.empty() && savedVersion_ == version) return true;  // the file already holds all of it
  RefreshScramblingSwitch();
  CreateFolderTree(folder_, type_ != UT_FILE_MACHINE);
  CUTFileLock lock(lockName_, Scope());
  if (!lock.IsLocked()) return false;
  // Only this process's changes go onto what the file holds now, so a save
  // never undoes what another process saved meanwhile.
  if (FileExists(FullPath()) && !IsFileWritable(FullPath())) return false;
  std::string current = ReadPlainText().value_or(std::string());
  // Compared with what the file holds now, not with this object's older copy:
  // a value another process changed meanwhile is written again.
  WideString fileVersion;
  if (auto fileValues = ParseConfigText(current, &fileVersion); fileValues && fileVersion == version) {
    bool same = true;
    for (const auto& [key, value] : pending_) {
      auto it = fileValues->find(key);
      if (it == fileValues->end() || it->second != value) {
        same = false;
        break;
      }
    }
    if (same) {
      pending_.clear();
      savedVersion_ = version;
      TakeValues(*fileValues);
      return true;
    }
  }
  std::string merged = MergeConfigText(current, type_, version, pending_);
  if (!WriteBytes(merged)) return false;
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
  if (FileExists(JoinPath(JoinPath(JoinPath(common, u"Tarnwick"), u"METERLY"), u"decode.xml")))
    SwitchConfigScramblingOff();
}

}  // namespace meterly

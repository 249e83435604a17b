#include "config/UTStaticConfig.h"

#include "config/UTConfigCommon.h"
#include "util/UTLoggerManager.h"

namespace meterly {

namespace {

const UTConfigKey* KeyOf(const WideString& key) {
  const auto& table = ConfigKeyTable();
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

std::shared_ptr<CUTXMLConfig> OpenFile(int type, const WideString& folderName) {
  auto file = std::make_shared<CUTXMLConfig>(type, folderName);
  file->Load();
  return file;
}

}  // namespace

CUTStaticConfig::CUTStaticConfig(const WideString& libraryFolderName, const WideString& productFolderName) {
  if (!productFolderName.empty()) OpenProductConfig(productFolderName);
  user_ = OpenFile(UT_FILE_USER, libraryFolderName);
  user_->Save();
  machine_ = OpenFile(UT_FILE_MACHINE, libraryFolderName);
  machine_->Save();
  if (machine_->IsWritable()) {
    machineWritable_ = true;
    machine_->Save();
  } else {
    machineWritable_ = false;
    UTLog(UT_LOG_DEVDBG, "don't have permission to write to the PI_UI file");
  }
}

std::shared_ptr<CUTXMLConfig> CUTStaticConfig::FileFor(const WideString& key) {
  const UTConfigKey* entry = KeyOf(key);
  if (!entry) return nullptr;
  switch (entry->fileNumber) {
    case UT_FILE_MACHINE:
      return machineWritable_ ? machine_ : user_;
    case UT_FILE_USER:
      return user_;
    case UT_FILE_PRODUCT: {
      std::lock_guard<std::mutex> guard(productLock_);
      return product_;
    }
    default:
      return nullptr;
  }
}

WideString CUTStaticConfig::GetText(const WideString& key, bool reload) {
  const UTConfigKey* entry = KeyOf(key);
  if (!entry) return {};
  // Missing or empty counts as missing. A read never writes: a default
  // saved here would undo a value another process stored meanwhile.
  if (std::shared_ptr<CUTXMLConfig> file = FileFor(key))
    if (auto value = file->ReadValue(key, reload)) return *value;
  return entry->defaultValue;
}

std::int64_t CUTStaticConfig::GetNumber(const WideString& key, bool reload, std::int64_t fallback) {
  const UTConfigKey* entry = KeyOf(key);
  if (!entry) return fallback;
  auto parsed = ParseInteger(GetText(key, reload));
  if (parsed && InRange(*parsed, entry->rangeRule)) return *parsed;
  std::int64_t value = ParseInteger(entry->defaultValue).value_or(fallback);
  if (entry->fileNumber == UT_FILE_MACHINE || entry->fileNumber == UT_FILE_PRODUCT) {
    if (auto file = FileFor(key)) file->SetValue(key, entry->defaultValue, reload);
  }
  return value;
}

bool CUTStaticConfig::GetBool(const WideString& key, bool reload) {
  const UTConfigKey* entry = KeyOf(key);
  if (!entry) return false;
  if (auto parsed = ParseFlag(GetText(key, reload))) return *parsed;
  bool value = ParseFlag(entry->defaultValue).value_or(false);
  if (entry->fileNumber == UT_FILE_MACHINE || entry->fileNumber == UT_FILE_PRODUCT) {
    if (auto file = FileFor(key)) file->SetValue(key, entry->defaultValue, reload);
  }
  return value;
}

int CUTStaticConfig::GetInt(const WideString& key, bool reload) {
  std::int64_t value = GetNumber(key, reload, 0);
  if (value > INT32_MAX || value < INT32_MIN) {
    const UTConfigKey* entry = KeyOf(key);
    return entry ? static_cast<int>(ParseInteger(entry->defaultValue).value_or(0)) : 0;
  }
  return static_cast<int>(value);
}

std::int64_t CUTStaticConfig::GetInt64(const WideString& key, bool reload) {
  return GetNumber(key, reload, 0);
}

void CUTStaticConfig::SetText(const WideString& key, const WideString& value, bool saveNow) {
  if (auto file = FileFor(key)) file->SetValue(key, value, saveNow);
}

void CUTStaticConfig::SetBool(const WideString& key, bool value, bool saveNow) {
  SetText(key, value ? u"1" : u"0", saveNow);
}

void CUTStaticConfig::SetInt(const WideString& key, int value, bool saveNow) {
  SetText(key, Widen(std::to_string(value)), saveNow);
}

void CUTStaticConfig::SetInt64(const WideString& key, std::int64_t value, bool saveNow) {
  SetText(key, Widen(std::to_string(value)), saveNow);
}

bool CUTStaticConfig::OpenProductConfig(const WideString& productFolderName) {
  auto file = OpenFile(UT_FILE_PRODUCT, productFolderName);
  std::lock_guard<std::mutex> guard(productLock_);
  product_ = file;
  return product_->IsWritable();
}

bool CUTStaticConfig::SaveAll() {
  if (machine_) machine_->Save();
  std::shared_ptr<CUTXMLConfig> product;
  {
    std::lock_guard<std::mutex> guard(productLock_);
    product = product_;
  }
  if (product) product->Save();
  return user_ ? user_->Save() : false;
}

bool CUTStaticConfig::SaveUserFile() { return user_ ? user_->Save() : false; }

}  // namespace meterly

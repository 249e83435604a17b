#pragma once
// The three configuration files with typed access to their keys.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "config/UTXMLConfig.h"
#include "util/UTUtilities.h"

namespace meterly {

class CUTStaticConfig {
 public:
  /// Opens (loads and saves) the user file and the machine file, and the
  /// product file when `productFolderName` is not empty.
  CUTStaticConfig(const WideString& libraryFolderName, const WideString& productFolderName);

  WideString GetText(const WideString& key, bool reload);
  bool GetBool(const WideString& key, bool reload);
  int GetInt(const WideString& key, bool reload);
  std::int64_t GetInt64(const WideString& key, bool reload);

  void SetText(const WideString& key, const WideString& value, bool saveNow);
  void SetBool(const WideString& key, bool value, bool saveNow);
  void SetInt(const WideString& key, int value, bool saveNow);
  void SetInt64(const WideString& key, std::int64_t value, bool saveNow);

  /// Opens the product file of `productFolderName`, replacing any product file
  /// opened before; answers whether it is writable.
  bool OpenProductConfig(const WideString& productFolderName);
  /// Saves the machine, product and user file; answers the user file's result.
  bool SaveAll();
  /// Saves the user file's unsaved changes; true when the file holds them.
  bool SaveUserFile();

  /// The file a key is read from and written to; null for a key outside the table.
  std::shared_ptr<CUTXMLConfig> FileFor(const WideString& key);

 private:
  std::int64_t GetNumber(const WideString& key, bool reload, std::int64_t fallback);

  std::mutex productLock_;  // guards the product file pointer
  std::shared_ptr<CUTXMLConfig> machine_;
  std::shared_ptr<CUTXMLConfig> product_;
  std::shared_ptr<CUTXMLConfig> user_;
  bool machineWritable_ = false;
};

}  // namespace meterly

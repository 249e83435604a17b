#pragma once
// One configuration file: scrambled XML, shared by the processes of the user
// (or of the machine), read and written only under the file's named lock.

#include <Meterly/Meterly.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "config/UTConfigCommon.h"
#include "config/UTConfigText.h"
#include "config/UTFileLock.h"
#include "util/UTUtilities.h"

namespace meterly {

/// Whether configuration files are scrambled: on, until an all-users folder
/// holding "decode.xml" is seen; nothing switches it on again.
bool IsConfigScramblingOn();
void SwitchConfigScramblingOff();
/// Switches scrambling off when the all-users folder holds "decode.xml".
void RefreshScramblingSwitch();
/// The library's version as stored in the files' "version" attribute.
WideString ClientVersion();

/// Abstract file object.
class CUTConfig : public CUTObject {
 public:
  virtual void Load() = 0;
  /// The key's value, or null when missing or empty; `reload` re-reads the file
  /// first. The text stays valid until the key is written again.
  virtual const WideString* GetValue(const WideString& key, bool reload) = 0;
  virtual void SetValue(const WideString& key, const WideString& value, bool saveNow) = 0;

 protected:
  std::map<WideString, WideString> values_;
};

class CUTXMLConfig : public CUTConfig {
 public:
  /// `type` 0, 2 or 3; `folderName` is the library folder ("METERLY") for
  /// types 0 and 2 and the product folder name for type 3. Reads nothing.
  CUTXMLConfig(int type, const WideString& folderName);
  ~CUTXMLConfig() override;

  void Load() override;
  const WideString* GetValue(const WideString& key, bool reload) override;
  /// The key's value copied under the document lock; nothing when missing or
  /// empty. Unlike GetValue()'s pointer, safe while other threads write keys
  /// of this file or reload it.
  std::optional<WideString> ReadValue(const WideString& key, bool reload);
  void SetValue(const WideString& key, const WideString& value, bool saveNow) override;

  /// Writes this object's unsaved changes onto the file's current content, in
  /// one step under the file's lock. True when the file holds them afterwards
  /// (also when there was nothing to write); false for a broken object or a
  /// failed write, the changes kept for the next save.
  bool Save();
  /// Whether the file could be opened for reading and writing at the last load.
  bool IsWritable() const { return writable_; }
  WideString FullPath() const { return folder_ + fileName_; }

 private:
  std::optional<std::string> ReadPlainText();     // under the file lock
  bool WriteBytes(const std::string& plainText);  // under the file lock
  bool WriteDefaultFile();
  /// The plain text the values were taken from; nothing when the file could
  /// not be read (the values stay as they were).
  std::optional<std::string> LoadFile();
  /// Whether this process may use the file at all; needs no lock.
  bool MayUseFile() const;
  const WideString& LockName() const;
  void TakeValues(const std::map<WideString, WideString>& fileValues);
  UTLockScope Scope() const;

  int type_;
  WideString folder_;  // ends in the separator; empty without a special folder
  WideString fileName_;
  bool hasDocument_ = false;
  bool broken_ = false;
  bool writable_ = false;
  bool loaded_ = false;      // the file was read once
  WideString savedVersion_;  // the version this object last wrote; empty before
  std::recursive_mutex documentLock_;
  WideString lockName_;
  std::map<WideString, WideString> pending_;  // changes not yet on disk
};

}  // namespace meterly

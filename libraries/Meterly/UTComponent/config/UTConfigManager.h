#pragma once
// The one access point to configuration values and to the state of the run.
//
// The process-wide instance is CUTSingleton<CUTConfigManager>::GetInstance(),
// built by InitUTComponent and destroyed by CleanUp. Every member is
// thread-safe. Reads of keys may write a default back to its file.

#include <Meterly/Meterly.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "config/UTRuntimeConfig.h"
#include "config/UTStaticConfig.h"
#include "util/UTUtilities.h"

namespace meterly {

class CUTConfigManager : public CUTObject {
 public:
  /// Opens the configuration files and configures the logger when
  /// EnableLogging is on.
  CUTConfigManager();
  ~CUTConfigManager() override;

  /// A second instance outside the singleton, for one read; the caller deletes it.
  static CUTConfigManager* CreateStandalone();

  /// ReceivingHostBeta on a beta run, else ReceivingHost.
  virtual WideString GetReceivingHost();
  /// Milliseconds: CommunicationWaitTimeBeta on a beta run, else CommunicationWaitTime.
  virtual std::int64_t GetCommunicationWaitTime();
  virtual std::int64_t GetCommunicationCheckTime();  ///< milliseconds
  virtual std::int64_t GetCommunicationRetryTimes();
  virtual std::int64_t GetCommunicationRetryWaitTime();          ///< milliseconds
  virtual std::int64_t GetCommunicationServerRestartWaitTime();  ///< milliseconds
  /// Bytes: MaxPayloadSizeBeta on a beta run, else MaxPayloadSize; at least 10240.
  virtual std::int64_t GetMaxPayloadSize();
  /// Stores and saves MaxPayloadSize only when below MaxDiskSpaceAllowableSize.
  virtual void SetMaxPayloadSize(std::int64_t bytes);

  /// The receiving host and ReceivingServlet joined by exactly one "/".
  WideString GetReceivingURL();
  std::int64_t GetCommunicationTimeOut();  ///< milliseconds
  std::int64_t GetMaxDiskSpaceAllowableSize();
  int GetMaxFileCount();
  int GetLogLevel();
  std::int64_t GetMaxLogFileSize();
  int GetMaxLogFileCount();
  bool GetEnableLogging();
  void SetEnableLogging(bool value);  ///< not saved at once
  void SetLogLevel(int value);        ///< not saved at once
  /// Seconds since 1970 of the last accepted upload; -1 before the first.
  std::int64_t GetLastSendTimestamp(bool reload);
  void SetLastSendTimestamp(std::int64_t seconds, bool saveNow);
  WideString GetTarnwickLogin(bool reload);
  void SetTarnwickLogin(const WideString& login, bool saveNow);
  /// Sets TarnwickLogin and saves the user file: true when the file holds the
  /// name. Otherwise (its lock was not had in time, say) the name is kept
  /// and goes to the file with its next save.
  bool StoreTarnwickLogin(const WideString& login);
  /// Saves the machine, product and user file; answers the user file's result.
  bool SaveAll();
  /// Saves what the user file keeps unsaved (a sign-in name, say); true when
  /// the file holds all of it.
  bool SaveUserFile();

  /// Hands in the host's product and user (either may be null); answers
  /// whether the product's configuration file is writable.
  bool InitProductInfo(const CUTProductInfo* product, const CUTUserInfo* user);
  bool IsProductInfoSet() const;
  bool IsBeta() const;
  bool IsSending() const;
  /// Set around an upload of this process.
  void SetSendingFlag(bool sending);
  void SetStartTime(std::int64_t seconds);
  void SetEndTime(std::int64_t seconds);
  std::int64_t GetStartTime() const;
  std::int64_t GetEndTime() const;
  void SetCrashFlag(int flag);
  int GetCrashFlag() const;
  /// This run's transcript name: a GUID "{...}" made at initialisation.
  WideString GetTranscriptFileName() const;
  /// The library's version, "1.0.0.0".
  WideString GetClientVersion();
  void GetOSInfo(WideString& name, WideString& localeId, WideString& versionText);
  void GetDomain(WideString& domain);

  WideString GetProductLineId() const;
  WideString GetReleaseId() const;
  WideString GetSerialNumber() const;
  WideString GetReleaseType() const;
  WideString GetCountryCode() const;
  WideString GetLanguage() const;
  WideString GetSignInId() const;
  WideString GetLicenseProductLineId() const;
  WideString GetLicenseProductReleaseId() const;
  WideString GetLicenseProductReleaseType() const;
  WideString GetProgramType() const;

  /// <user data>/Tarnwick/METERLY: the user file, product folders, payload
  /// archives and log files.
  WideString GetDataFolder();
  /// <user data>/Tarnwick/METERLY/<product line id>_<release id>/Transcripts.
  WideString GetTranscriptsFolder();
  WideString GetLogFolder();  ///< the data folder
  /// <data folder>/METERLYLog.log: the current log file.
  WideString GetLogFilePath();
  /// <all-users data>/Tarnwick/METERLY/ (with the separator).
  WideString GetAllUsersFolder();

  /// Whether the user's data folder and the user file are writable.
  bool CheckFolderAccess();

  /// Configures the logger from the keys (when EnableLogging is on).
  void ConfigureLogger();

  CUTStaticConfig& Static() { return *static_; }
  CUTRuntimeConfig& Runtime() { return *runtime_; }

 private:
  std::shared_ptr<CUTStaticConfig> static_;
  std::shared_ptr<CUTRuntimeConfig> runtime_;
  std::mutex cacheLock_;
  WideString transcriptsFolder_;
  WideString logFolder_;
  WideString logFilePath_;
  WideString dataFolder_;
  WideString receivingURL_;
};

/// The folders of the library, built from the special folders (empty when a
/// special folder cannot be found). Pure given the special folders.
WideString MakerFolder(WideView specialFolder);  ///< <special>/Tarnwick/
WideString AllUsersFolder();                     ///< <all-users>/Tarnwick/METERLY/
WideString UserDataFolder();                     ///< <user data>/Tarnwick/METERLY

/// The URL of a host and a servlet joined by exactly one "/".
WideString JoinReceivingURL(WideView host, WideView servlet);

}  // namespace meterly

#include "config/UTConfigManager.h"

#include "config/UTConfigCommon.h"
#include "core/UTSingleton.h"
#include "util/UTLoggerManager.h"

namespace meterly {

namespace {
constexpr std::int64_t kLeastPayloadSize = 10240;
}

WideString MakerFolder(WideView specialFolder) {
  if (specialFolder.empty()) return {};
  return JoinPath(specialFolder, u"Tarnwick") + kPathSeparator;
}

WideString AllUsersFolder() {
  WideString common;
  if (!GetCommonAppDataFolder(common)) return {};
  return JoinPath(MakerFolder(common), u"METERLY") + kPathSeparator;
}

WideString UserDataFolder() {
  WideString data;
  if (!GetAppDataFolder(data)) return {};
  return JoinPath(MakerFolder(data), u"METERLY");
}

WideString JoinReceivingURL(WideView host, WideView servlet) {
  WideString url(host);
  if (!url.empty() && url.back() == u'/') url.pop_back();
  if (servlet.empty() || servlet.front() != u'/') url += u'/';
  url += servlet;
  return url;
}

CUTConfigManager::CUTConfigManager() : static_(nullptr), runtime_(std::make_shared<CUTRuntimeConfig>()) {
  static_ =
      std::make_shared<CUTStaticConfig>(runtime_->GetLibraryFolderName(), runtime_->GetProductFolderName());
  if (GetEnableLogging()) ConfigureLogger();
}

CUTConfigManager::~CUTConfigManager() = default;

CUTConfigManager* CUTConfigManager::CreateStandalone() { return new CUTConfigManager(); }

void CUTConfigManager::ConfigureLogger() {
  if (!GetEnableLogging()) return;
  if (auto* logger = CUTSingleton<CUTLoggerManager>::GetInstance())
    logger->Configure(GetLogFolder(), GetLogFilePath(), GetMaxLogFileSize(), GetMaxLogFileCount(),
                      GetLogLevel());
}

WideString CUTConfigManager::GetReceivingHost() {
  return static_->GetText(IsBeta() ? kReceivingHostBeta : kReceivingHost, false);
}

std::int64_t CUTConfigManager::GetCommunicationWaitTime() {
  return static_->GetInt64(IsBeta() ? kCommunicationWaitTimeBeta : kCommunicationWaitTime, false);
}

std::int64_t CUTConfigManager::GetCommunicationCheckTime() {
  return static_->GetInt64(kCommunicationCheckTime, false);
}
std::int64_t CUTConfigManager::GetCommunicationRetryTimes() {
  return static_->GetInt(kCommunicationRetryTimes, false);
}
std::int64_t CUTConfigManager::GetCommunicationRetryWaitTime() {
  return static_->GetInt64(kCommunicationRetryWaitTime, false);
}
std::int64_t CUTConfigManager::GetCommunicationServerRestartWaitTime() {
  return static_->GetInt64(kCommunicationServerRestartWaitTime, false);
}

std::int64_t CUTConfigManager::GetMaxPayloadSize() {
  std::int64_t size = static_->GetInt64(IsBeta() ? kMaxPayloadSizeBeta : kMaxPayloadSize, false);
  return size < kLeastPayloadSize ? kLeastPayloadSize : size;
}

void CUTConfigManager::SetMaxPayloadSize(std::int64_t bytes) {
  if (bytes < GetMaxDiskSpaceAllowableSize()) static_->SetInt64(kMaxPayloadSize, bytes, true);
}

WideString CUTConfigManager::GetReceivingURL() {
  {
    std::lock_guard<std::mutex> guard(cacheLock_);
    if (!receivingURL_.empty()) return receivingURL_;
  }
  WideString url = JoinReceivingURL(GetReceivingHost(), static_->GetText(kReceivingServlet, false));
  std::lock_guard<std::mutex> guard(cacheLock_);
  receivingURL_ = url;
  return receivingURL_;
}

std::int64_t CUTConfigManager::GetCommunicationTimeOut() {
  return static_->GetInt64(kCommunicationTimeOut, false);
}
std::int64_t CUTConfigManager::GetMaxDiskSpaceAllowableSize() {
  return static_->GetInt64(kMaxDiskSpaceAllowableSize, false);
}
int CUTConfigManager::GetMaxFileCount() { return static_->GetInt(kMaxFileCount, false); }
int CUTConfigManager::GetLogLevel() { return static_->GetInt(kLogLevel, false); }
std::int64_t CUTConfigManager::GetMaxLogFileSize() { return static_->GetInt64(kMaxLogFileSize, false); }
int CUTConfigManager::GetMaxLogFileCount() { return static_->GetInt(kMaxLogFileCount, false); }
bool CUTConfigManager::GetEnableLogging() { return static_->GetBool(kEnableLogging, false); }
void CUTConfigManager::SetEnableLogging(bool value) { static_->SetBool(kEnableLogging, value, false); }
void CUTConfigManager::SetLogLevel(int value) { static_->SetInt(kLogLevel, value, false); }
std::int64_t CUTConfigManager::GetLastSendTimestamp(bool reload) {
  return static_->GetInt64(kLastSendTimestamp, reload);
}
void CUTConfigManager::SetLastSendTimestamp(std::int64_t seconds, bool saveNow) {
  static_->SetInt64(kLastSendTimestamp, seconds, saveNow);
}
WideString CUTConfigManager::GetTarnwickLogin(bool reload) {
  return static_->GetText(kTarnwickLogin, reload);
}
void CUTConfigManager::SetTarnwickLogin(const WideString& login, bool saveNow) {
  static_->SetText(kTarnwickLogin, login, saveNow);
}
bool CUTConfigManager::StoreTarnwickLogin(const WideString& login) {
  static_->SetText(kTarnwickLogin, login, false);
  return static_->SaveUserFile();
}
bool CUTConfigManager::SaveAll() { return static_->SaveAll(); }
bool CUTConfigManager::SaveUserFile() { return static_->SaveUserFile(); }

bool CUTConfigManager::InitProductInfo(const CUTProductInfo* product, const CUTUserInfo* user) {
  if (runtime_->SetProductInfo(product, user, static_.get()) && IsBeta()) ConfigureLogger();
  return static_->OpenProductConfig(runtime_->GetProductFolderName());
}

bool CUTConfigManager::IsProductInfoSet() const { return runtime_->IsProductInfoSet(); }
bool CUTConfigManager::IsBeta() const { return runtime_->IsBeta(); }
bool CUTConfigManager::IsSending() const { return runtime_->IsSending(); }
void CUTConfigManager::SetSendingFlag(bool sending) { runtime_->SetSending(sending); }
void CUTConfigManager::SetStartTime(std::int64_t seconds) { runtime_->SetStartTime(seconds); }
void CUTConfigManager::SetEndTime(std::int64_t seconds) { runtime_->SetEndTime(seconds); }
std::int64_t CUTConfigManager::GetStartTime() const { return runtime_->GetStartTime(); }
std::int64_t CUTConfigManager::GetEndTime() const { return runtime_->GetEndTime(); }
void CUTConfigManager::SetCrashFlag(int flag) { runtime_->SetCrashFlag(flag); }
int CUTConfigManager::GetCrashFlag() const { return runtime_->GetCrashFlag(); }
WideString CUTConfigManager::GetTranscriptFileName() const { return runtime_->GetTranscriptName(); }
WideString CUTConfigManager::GetClientVersion() { return runtime_->GetClientVersion(); }

void CUTConfigManager::GetOSInfo(WideString& name, WideString& localeId, WideString& versionText) {
  name = runtime_->GetOSName();
  localeId = runtime_->GetOSLocaleId();
  versionText = runtime_->GetOSVersionText();
}

void CUTConfigManager::GetDomain(WideString& domain) { domain = runtime_->GetDomain(); }

WideString CUTConfigManager::GetProductLineId() const { return runtime_->GetProductLineId(); }
WideString CUTConfigManager::GetReleaseId() const { return runtime_->GetReleaseId(); }
WideString CUTConfigManager::GetSerialNumber() const { return runtime_->GetSerialNumber(); }
WideString CUTConfigManager::GetReleaseType() const { return runtime_->GetReleaseType(); }
WideString CUTConfigManager::GetCountryCode() const { return runtime_->GetCountryCode(); }
WideString CUTConfigManager::GetLanguage() const { return runtime_->GetLanguage(); }
WideString CUTConfigManager::GetSignInId() const { return runtime_->GetSignInId(); }
WideString CUTConfigManager::GetLicenseProductLineId() const { return runtime_->GetLicenseProductLineId(); }
WideString CUTConfigManager::GetLicenseProductReleaseId() const { return runtime_->GetLicenseReleaseId(); }
WideString CUTConfigManager::GetLicenseProductReleaseType() const {
  return runtime_->GetLicenseReleaseType();
}
WideString CUTConfigManager::GetProgramType() const { return runtime_->GetProgramType(); }

WideString CUTConfigManager::GetDataFolder() {
  std::lock_guard<std::mutex> guard(cacheLock_);
  if (dataFolder_.empty()) dataFolder_ = UserDataFolder();
  return dataFolder_;
}

WideString CUTConfigManager::GetTranscriptsFolder() {
  std::lock_guard<std::mutex> guard(cacheLock_);
  if (transcriptsFolder_.empty()) {
    WideString data;
    if (GetAppDataFolder(data))
      transcriptsFolder_ =
          JoinPath(JoinPath(MakerFolder(data), runtime_->GetProductFolderName()), u"Transcripts");
  }
  return transcriptsFolder_;
}

WideString CUTConfigManager::GetLogFolder() {
  WideString data = GetDataFolder();
  std::lock_guard<std::mutex> guard(cacheLock_);
  if (logFolder_.empty()) logFolder_ = data;
  return logFolder_;
}

WideString CUTConfigManager::GetLogFilePath() {
  WideString data = GetDataFolder();
  std::lock_guard<std::mutex> guard(cacheLock_);
  if (logFilePath_.empty() && !data.empty()) logFilePath_ = JoinPath(data, u"METERLYLog.log");
  return logFilePath_;
}

WideString CUTConfigManager::GetAllUsersFolder() { return AllUsersFolder(); }

bool CUTConfigManager::CheckFolderAccess() {
  WideString allUsers = AllUsersFolder();
  if (!CanCreateFolderIn(allUsers)) UTLog(UT_LOG_DEVDBG, "Have no access to PI_UI folder!");
  WideString userFolder = GetDataFolder() + kPathSeparator;
  bool folderOk = CanCreateFolderIn(userFolder);
  if (!folderOk) UTLog(UT_LOG_ERROR, "Have no access to PI_UD folder!");
  bool fileOk = IsFileWritable(JoinPath(userFolder, u"ProdInd_UserDep.cur"));
  if (!fileOk) UTLog(UT_LOG_ERROR, "Have no access to PI_UD Config File!");
  return folderOk && fileOk;
}

}  // namespace meterly

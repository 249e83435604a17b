#include "upload/UTUploadServices.h"

#include "config/UTConfigManager.h"
#include "core/UTLifecycle.h"
#include "core/UTStatusCodes.h"
#include "data/UTIdentity.h"
#include "data/UTTranscriptManager.h"
#include "upload/UTCommException.h"
#include "upload/proxy_discovery.h"
#include "upload/upload_reply.h"
#include "util/UTLoggerManager.h"

namespace meterly {

void LogNotesToLog(const LogNotes& notes) {
  for (const LogNote& note : notes) UTLog(note.level, "%s", note.text.c_str());
}

UploadFields CurrentUploadFields(CUTConfigManager& config) {
  UploadFields fields;
  fields.signInId = config.GetSignInId();
  fields.language = config.GetLanguage();
  fields.serialNumber = config.GetSerialNumber();
  fields.countryCode = config.GetCountryCode();
  fields.releaseType = config.GetReleaseType();
  fields.productLineId = config.GetProductLineId();
  fields.releaseId = config.GetReleaseId();
  fields.licenseProductLineId = config.GetLicenseProductLineId();
  fields.licenseReleaseId = config.GetLicenseProductReleaseId();
  fields.licenseReleaseType = config.GetLicenseProductReleaseType();
  fields.programType = config.GetProgramType();
  GetLoginName(fields.loginName);
  fields.gmtOffsetMinutes = GetGmtOffsetMinutes();
  fields.clientVersion = config.GetClientVersion();
  fields.clientMode = GetClientMode();
  GetMachineName(fields.machineName);
  fields.hashedUserName = GetHashedUserName();
  fields.hashedProductId = GetHashedProductID();
  fields.hashedVolumeSerial = GetHashedVolumeSerial();
  return fields;
}

CUTUploadServices::CUTUploadServices(CUTConfigManager& config, CUTTranscriptManager& manager)
    : config_(config), manager_(manager) {}

bool CUTUploadServices::ShuttingDown() {
  return IsComponentShuttingDown() || manager_.StopFlag().load() || TransfersClosed();
}

long CUTUploadServices::TimeoutMilliseconds() { return static_cast<long>(config_.GetCommunicationTimeOut()); }

std::optional<UploadProxy> CUTUploadServices::DiscoverProxy() {
  return meterly::DiscoverProxy([this] { return ShuttingDown(); });
}

std::optional<vesk::platform::ProxyCredentials> CUTUploadServices::AskProxyCredentials(
    const std::string& proxy) {
  ProxyPromptHooks hooks;
  if (UTHostCallback callback = manager_.GetCallback()) hooks.hostCallback = callback;
  hooks.shuttingDown = [this] { return ShuttingDown(); };
  hooks.log = [](int level, const std::string& text) { UTLog(level, "%s", text.c_str()); };
  return meterly::AskProxyCredentials(proxy, ToUtf8(config_.GetLanguage()), hooks);
}

UploadBodyResult CUTUploadServices::BuildBody(const std::filesystem::path& archive, std::string& body) {
  LogNotes notes;
  UploadBodyResult result = BuildUploadRequest(CurrentUploadFields(config_), archive, body, notes);
  LogNotesToLog(notes);
  return result;
}

int CUTUploadServices::HandleUploadResponse(std::string_view reply, std::u16string& sessionId) {
  LogNotes notes;
  ReplyOutcome outcome = ReadUploadReply(reply, REQ_STATUS_CODE.load(), notes);
  REQ_STATUS_CODE.store(outcome.status);
  if (outcome.reply.extDepStatus) EXT_DEP_STATUS_CODE.store(*outcome.reply.extDepStatus);
  sessionId = outcome.reply.sessionId;
  LogNotesToLog(notes);
  if (outcome.result == kSendAccepted) {
    config_.SetLastSendTimestamp(NowSeconds(), false);
    // The time stays in memory for this process's next checks either way.
    if (!config_.SaveAll())
      UTLog(UT_LOG_ERROR, "The upload was accepted, but its time could not be saved in the user's file");
  }
  return outcome.result;
}

void CUTUploadServices::SetSendingFlag(bool sending) { config_.SetSendingFlag(sending); }

void CUTUploadServices::Log(int level, const std::string& text) { UTLog(level, "%s", text.c_str()); }

void CUTUploadServices::LogFailure(const std::string& message) {
  LogExceptionChain(CUTCommException(FromUtf8Lenient(message), UT_SEVERITY_ERROR));
}

std::string CUTUploadServices::TimeStamp() { return ToUtf8(FormatLogTimeStamp()); }

}  // namespace meterly

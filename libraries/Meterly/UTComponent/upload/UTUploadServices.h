#pragma once
// The sender's ties to the library: configuration, identity, log, reply status,
// the host's callback and the shutdown flag.

#include <atomic>

#include "upload/http_sender.h"

namespace meterly {

class CUTConfigManager;
class CUTTranscriptManager;

/// The twenty identifying fields as the library holds them now.
UploadFields CurrentUploadFields(CUTConfigManager& config);

class CUTUploadServices : public SenderServices {
 public:
  CUTUploadServices(CUTConfigManager& config, CUTTranscriptManager& manager);

  bool ShuttingDown() override;
  long TimeoutMilliseconds() override;
  std::optional<UploadProxy> DiscoverProxy() override;
  std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(const std::string& proxy) override;
  UploadBodyResult BuildBody(const std::filesystem::path& archive, std::string& body) override;
  /// Stores the reply's status; on acceptance stamps LastSendTimestamp and saves.
  int HandleUploadResponse(std::string_view reply, std::u16string& sessionId) override;
  void SetSendingFlag(bool sending) override;
  void Log(int level, const std::string& text) override;
  void LogFailure(const std::string& message) override;
  std::string TimeStamp() override;

 private:
  CUTConfigManager& config_;
  CUTTranscriptManager& manager_;
};

/// Writes the notes of a decision to the library's log.
void LogNotesToLog(const LogNotes& notes);

}  // namespace meterly

#pragma once
// The send cycle's side of the sender for the upload benchmarks: no proxy, no
// log, the real request body and reply reader.

#include <filesystem>
#include <optional>
#include <string>

#include "http_sender.h"
#include "upload_reply.h"
#include "upload_request.h"

namespace meterly_bench {

/// The send cycle's side of the sender: no proxy, the real body and reply reader.
class BenchServices : public meterly::SenderServices {
 public:
  bool ShuttingDown() override { return false; }
  long TimeoutMilliseconds() override { return 10000; }
  std::optional<meterly::UploadProxy> DiscoverProxy() override { return std::nullopt; }
  std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(const std::string&) override {
    return std::nullopt;
  }
  meterly::UploadBodyResult BuildBody(const std::filesystem::path& archive, std::string& body) override {
    meterly::LogNotes notes;
    return meterly::BuildUploadRequest(meterly::UploadFields{}, archive, body, notes);
  }
  int HandleUploadResponse(std::string_view reply, std::u16string& sessionId) override {
    meterly::LogNotes notes;
    meterly::ReplyOutcome outcome = meterly::ReadUploadReply(reply, 0, notes);
    sessionId = outcome.reply.sessionId;
    return outcome.result;
  }
  void SetSendingFlag(bool) override {}
  void Log(int, const std::string&) override {}
  void LogFailure(const std::string&) override {}
  std::string TimeStamp() override { return "now"; }
};

}  // namespace meterly_bench

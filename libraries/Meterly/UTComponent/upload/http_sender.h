#pragma once
// One upload's HTTP or HTTPS POST on libcurl's multi interface: through the
// user's proxy when there is one, asking for proxy credentials when the proxy
// demands them, directly when the proxy cannot be reached.

#include <platform/proxy_config.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "proxy_discovery.h"
#include "response_buffer.h"
#include "upload_request.h"

namespace meterly {

/// What the sender needs of the library around it. Called on the sending thread.
class SenderServices {
 public:
  virtual ~SenderServices() = default;
  /// The library is being shut down: the transfer ends at its next step.
  virtual bool ShuttingDown() = 0;
  /// CommunicationTimeOut in milliseconds.
  virtual long TimeoutMilliseconds() = 0;
  /// The proxy for the upload, or nothing to go directly.
  virtual std::optional<UploadProxy> DiscoverProxy() = 0;
  /// Asks the user; credentials only when both parts were entered just now.
  virtual std::optional<vesk::platform::ProxyCredentials> AskProxyCredentials(const std::string& proxy) = 0;
  /// The request body for `archive` (see BuildUploadRequest).
  virtual UploadBodyResult BuildBody(const std::filesystem::path& archive, std::string& body) = 0;
  /// Reads the reply and acts on its status; returns the send result.
  virtual int HandleUploadResponse(std::string_view reply, std::u16string& sessionId) = 0;
  virtual void SetSendingFlag(bool sending) = 0;
  virtual void Log(int level, const std::string& text) = 0;
  /// Logs an error that ended the send, as the library logs its exceptions.
  virtual void LogFailure(const std::string& message) = 0;
  /// A time stamp for the metric line.
  virtual std::string TimeStamp() = 0;
};

/// Send results (see the send cycle).
enum UTSendResult : int {
  kSendAccepted = 0,
  kSendTimedOut = 2,
  kSendFailed = 3,
  kSendNoHandle = 4,
  kSendNoTls = 5,
  kSendEmptyReply = 6,
  kSendBadReply = 7,
  kSendServerError = 8,
  kSendServerRestarting = 9,
  kSendNoStatus = 10,
};

class CUTHttpSender {
 public:
  /// `url` is UTF-8. Sets libcurl up for the process on first use.
  CUTHttpSender(std::string url, SenderServices& services);
  ~CUTHttpSender();
  CUTHttpSender(const CUTHttpSender&) = delete;
  CUTHttpSender& operator=(const CUTHttpSender&) = delete;

  /// Posts the fields and `archive` (when it exists and is not empty). Blocks
  /// until the reply, the time-out or shutdown; never throws.
  int Send(const std::filesystem::path& archive, std::u16string& sessionId);

  /// libcurl's write callback: appends to the reply buffer.
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* sender);

  /// How long one wait for socket activity lasts at most: bounds how late a
  /// shutdown is seen.
  static constexpr int kStepMilliseconds = 20;

 private:
  int RunTransfer(void* multi, void* easy);

  std::string url_;
  ResponseBuffer buffer_;
  std::array<char, 256> errorText_{};
  SenderServices& services_;
};

/// The transfer's time limit in whole seconds for CommunicationTimeOut in
/// milliseconds, rounded toward zero; 0 is no limit. A limit below one second
/// is one second: a short limit never turns into none.
long TransferTimeLimitSeconds(long milliseconds);

/// How long the end of the process waits for a running transfer to stop.
constexpr std::chrono::milliseconds kTransfersEndWithin{2000};

/// True once the process has begun to end (or the library to unload) after
/// an upload: a running transfer stops at its next step, and none starts.
bool TransfersClosed();

/// Forgets the proxy credentials the user entered in this process.
void ForgetProxyCredentials();

}  // namespace meterly

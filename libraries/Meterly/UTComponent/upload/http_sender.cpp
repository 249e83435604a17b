#include "http_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "UTUtf8.h"
#include "system_trust.h"
#include "upload_reply.h"

namespace meterly {

namespace {

/// The transfers of this process, and their end when the process ends. It is
/// never destroyed: a transfer still running at exit must find it intact.
class TransferGate {
 public:
  /// False once the gate is closed: no transfer starts then.
  bool Enter() {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) return false;
    ++active_;
    insideHere_ = true;
    return true;
  }
  void Leave() {
    std::lock_guard<std::mutex> guard(lock_);
    insideHere_ = false;
    if (--active_ == 0) changed_.notify_all();
  }
  bool Closed() const { return closedFlag_.load(); }
  /// Closes the gate and waits, at most `limit`, for the transfers of other
  /// threads to end; true when none runs any more.
  bool CloseAndWait(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock_);
    closed_ = true;
    closedFlag_.store(true);
    const int own = insideHere_ ? 1 : 0;
    return changed_.wait_for(guard, limit, [&] { return active_ == own; }) && own == 0;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int active_ = 0;       // guarded by lock_
  bool closed_ = false;  // guarded by lock_
  std::atomic<bool> closedFlag_{false};
  static thread_local bool insideHere_;
};

thread_local bool TransferGate::insideHere_ = false;

TransferGate& transferGate() {
  static TransferGate* gate = new TransferGate;  // outlives every static destructor
  return *gate;
}

/// Holds the gate for one Send.
class TransferPass {
 public:
  TransferPass() : held_(transferGate().Enter()) {}
  ~TransferPass() {
    if (held_) transferGate().Leave();
  }
  TransferPass(const TransferPass&) = delete;
  TransferPass& operator=(const TransferPass&) = delete;
  explicit operator bool() const { return held_; }

 private:
  bool held_;
};

/// libcurl's process-wide set-up. Its destructor runs when the process ends
/// (or the library is unloaded) and before OpenSSL's own exit clean-up, which
/// libcurl's set-up registers: it stops the transfers still running on other
/// threads first, since they would go on with freed TLS state. A transfer that
/// does not end in time keeps libcurl as it is.
///
/// It also keeps the process's one multi handle, which transfers take turns
/// on (`lock`), and where libcurl's default certificates lie.
struct CurlSetup {
  CurlSetup() {
    initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    tls = info && (info->features & CURL_VERSION_SSL);
    if (CURL* probe = initialised ? curl_easy_init() : nullptr) {
      trust = DefaultTrustLocations(probe);
      curl_easy_cleanup(probe);
    }
  }
  ~CurlSetup() {
    const bool idle = transferGate().CloseAndWait(kTransfersEndWithin);
    if (!idle) return;
    if (multi) curl_multi_cleanup(multi);
    if (initialised) curl_global_cleanup();
  }
  /// The multi handle, made on first use; null when it cannot be made. Call with `lock` held.
  CURLM* Multi() {
    if (!multi) multi = curl_multi_init();
    return multi;
  }
  bool initialised = false;
  bool tls = false;
  SystemTrustLocations trust;
  std::mutex lock;
  CURLM* multi = nullptr;  // guarded by lock
};

CurlSetup& curlSetup() {
  static CurlSetup setup;
  return setup;
}

/// The credentials the user entered, for every later upload through a proxy.
struct KeptCredentials {
  std::mutex lock;
  vesk::platform::ProxyCredentials value;
};

KeptCredentials& keptCredentials() {
  static KeptCredentials kept;
  return kept;
}

/// An error that ends the send; `Send` catches it.
struct SendFailure {
  std::string message;
};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool isHttps(const std::string& url) {
  if (url.size() < 8) return false;
  std::string scheme = url.substr(0, 8);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return scheme == "https://";
}

/// `text` percent-encoded: libcurl decodes proxy credentials, so this is how
/// they reach the proxy as typed.
std::string percentEncoded(CURL* easy, const std::string& text) {
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(easy, text.data(), static_cast<int>(text.size())), &curl_free);
  if (!escaped) throw SendFailure{"Fail to encode the proxy credentials"};
  return escaped.get();
}

/// The system's bundle joins the folder's certificates (libcurl's own
/// defaults), looked up only for an issuer the folder does not hold.
CURLcode addSystemTrust(CURL*, void* sslContext, void* locations) {
  return AddSystemTrust(sslContext, *static_cast<const SystemTrustLocations*>(locations))
             ? CURLE_OK
             : CURLE_SSL_CERTPROBLEM;
}

/// Holds the encoded credentials while libcurl uses them, and sets them.
struct CurlCredentials {
  std::string user;
  std::string password;
  void apply(CURL* easy, const vesk::platform::ProxyCredentials& credentials) {
    user = percentEncoded(easy, credentials.user);
    password = percentEncoded(easy, credentials.password);
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, user.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.c_str());
  }
};

}  // namespace

bool TransfersClosed() { return transferGate().Closed(); }

long TransferTimeLimitSeconds(long milliseconds) {
  if (milliseconds <= 0) return 0;
  return std::max(milliseconds / 1000, 1L);
}

void ForgetProxyCredentials() {
  std::lock_guard<std::mutex> guard(keptCredentials().lock);
  keptCredentials().value = {};
}

CUTHttpSender::CUTHttpSender(std::string url, SenderServices& services)
    : url_(std::move(url)), services_(services) {
  curlSetup();
}

CUTHttpSender::~CUTHttpSender() = default;

std::size_t CUTHttpSender::WriteCallback(char* data, std::size_t size, std::size_t count, void* sender) {
  auto* self = static_cast<CUTHttpSender*>(sender);
  std::size_t n = size * count;
  // A reply beyond the limit ends the transfer as a failure.
  if (self->buffer_.Size() + n > kReplyLimit) return 0;
  return self->buffer_.Append(data, n);
}

int CUTHttpSender::RunTransfer(void* multiHandle, void* easyHandle) {
  CURLM* multi = static_cast<CURLM*>(multiHandle);
  CURL* easy = static_cast<CURL*>(easyHandle);
  curl_multi_add_handle(multi, easy);
  struct Removal {
    CURLM* multi;
    CURL* easy;
    ~Removal() { curl_multi_remove_handle(multi, easy); }
  } removal{multi, easy};

  for (;;) {
    if (services_.ShuttingDown() || TransfersClosed()) throw SendFailure{"Payload transmission stopped"};
    int running = 0;
    CURLMcode step = curl_multi_perform(multi, &running);
    if (step == CURLM_CALL_MULTI_PERFORM) continue;
    if (step != CURLM_OK || running == 0) break;
    curl_multi_poll(multi, nullptr, 0, kStepMilliseconds, nullptr);
  }
  int messages = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &messages)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
  }
  // No result for this transfer is no success.
  return CURLE_GOT_NOTHING;
}

int CUTHttpSender::Send(const std::filesystem::path& archive, std::u16string& sessionId) {
  int result = kSendFailed;
  std::string started;
  std::string ended;
  try {
    // Once the process has begun to end, no transfer starts.
    TransferPass pass;
    if (!pass) throw SendFailure{"Payload transmission stopped"};
    std::lock_guard<std::mutex> turn(curlSetup().lock);
    CURLM* multi = curlSetup().Multi();
    if (!multi) {
      result = kSendNoHandle;
      throw SendFailure{"Fail to initiate libcurl multi session"};
    }
    std::unique_ptr<CURL, EasyDeleter> easyOwner(curl_easy_init());
    if (!easyOwner) {
      result = kSendNoHandle;
      throw SendFailure{"Fail to initiate libcurl easy session"};
    }
    CURL* easy = easyOwner.get();
    errorText_.fill('\0');
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_.data());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CUTHttpSender::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (isHttps(url_)) {
      if (!curlSetup().tls) {
        result = kSendNoTls;
        throw SendFailure{"The current libcurl does not support SSL"};
      }
      // Certificates are checked as libcurl does by default; nothing older than TLS 1.2.
      curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    }
    // What the system trusts by default, the bundle and the folder, without
    // reading the whole bundle for each upload (see system_trust.h).
    const SystemTrustLocations& trust = curlSetup().trust;
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, trust.folder.empty() ? nullptr : trust.folder.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addSystemTrust);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &trust);
    // No connection outlives its upload in the shared multi handle.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, TransferTimeLimitSeconds(services_.TimeoutMilliseconds()));

    // Finding the proxy may take seconds (a proxy script): not once shutdown has begun.
    if (services_.ShuttingDown() || TransfersClosed()) throw SendFailure{"Payload transmission stopped"};
    // The proxy is ours to decide: none means none, whatever the environment says.
    std::optional<UploadProxy> proxy = services_.DiscoverProxy();
    bool viaProxy = proxy.has_value();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    CurlCredentials curlCredentials;
    if (viaProxy) {
      services_.Log(5, "Proxy " + proxy->address + " is enabled!");
      curl_easy_setopt(easy, CURLOPT_PROXY, proxy->address.c_str());
      // Basic, sent with the first request: libcurl decodes the credentials once
      // on that path (its negotiating path decodes them twice).
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      // Those the user typed in this process come first, then the configuration's.
      std::lock_guard<std::mutex> guard(keptCredentials().lock);
      const vesk::platform::ProxyCredentials& known =
          keptCredentials().value.empty() ? proxy->credentials : keptCredentials().value;
      if (!known.empty()) curlCredentials.apply(easy, known);
    } else {
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }

    std::string body;
    for (;;) {
      std::unique_ptr<curl_slist, ListDeleter> headers(
          curl_slist_append(nullptr, uploadContentTypeHeader().c_str()));
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
      body.clear();
      if (services_.BuildBody(archive, body) == UploadBodyResult::PayloadError)
        throw SendFailure{"Payload not found following path: " + archive.string()};
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());

      started = services_.TimeStamp();
      buffer_.Clear();
      int code = RunTransfer(multi, easy);

      bool declined = false;
      if (viaProxy) {
        long connectCode = 0;
        long responseCode = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        // A proxy may answer 407 and close before it read the body: a failed transfer with that status.
        if (connectCode == 407 || responseCode == 407) {
          services_.Log(5, "Need UserName/Password for Proxy!");
          std::optional<vesk::platform::ProxyCredentials> answer =
              services_.AskProxyCredentials(proxy->address);
          if (answer && !answer->user.empty() && !answer->password.empty()) {
            services_.Log(5, " UserName/Password for Proxy!");
            {
              std::lock_guard<std::mutex> guard(keptCredentials().lock);
              keptCredentials().value = *answer;
            }
            curlCredentials.apply(easy, *answer);
            // The proxy's 407 page is no part of the server's reply.
            buffer_.Clear();
            code = RunTransfer(multi, easy);
          } else {
            services_.Log(5, " NO UserName/Password Input!");
            declined = true;
          }
        }
      }
      if (code == CURLE_OK) break;
      if (code == CURLE_COULDNT_CONNECT && viaProxy && !declined) {
        viaProxy = false;
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        continue;
      }
      if (code == CURLE_OPERATION_TIMEDOUT) result = kSendTimedOut;
      std::string text =
          errorText_[0] ? std::string(errorText_.data()) : curl_easy_strerror(static_cast<CURLcode>(code));
      services_.Log(5, "HTTP Send Error! " + text);
      throw SendFailure{"Initial handshake failed due to " + text};
    }

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      services_.Log(1, "HTTP status " + std::to_string(status) + ", Error!!");
      services_.SetSendingFlag(false);
      return kSendFailed;
    }
    ended = services_.TimeStamp();
    std::string reply(buffer_.Size(), '\0');
    buffer_.Read(reply.data(), reply.size());
    result = services_.HandleUploadResponse(reply, sessionId);
  } catch (const SendFailure& failure) {
    ended = services_.TimeStamp();
    services_.LogFailure(failure.message);
  } catch (...) {
    ended = services_.TimeStamp();
    services_.Log(1, "Undefined exception occurred during sending process");
  }
  const std::string session = sessionId.empty() ? "N/A" : ToUtf8(sessionId);
  services_.Log(5, std::string(result == kSendTimedOut ? "Metric: Communication with Server Timed Out: "
                                                       : "Metric: Communication with Server Elapsed Time: ") +
                       session + ", " + url_ + ", " + started + ", " + ended + ".");
  services_.SetSendingFlag(false);
  return result;
}

}  // namespace meterly

// A scriptable HTTP/HTTPS server (httpd.py beside this library) that records
// every request it receives.
#pragma once

#include <testbench/certificates.h>
#include <testbench/process.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::testbench {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// Credentials a route demands; without them the answer is 401 (407 for a
/// proxy) with a Basic challenge.
struct BasicAuthChallenge {
  std::string user;
  std::string password;
  std::string realm = "vesk";
  bool proxy = false;
};

/// One scripted answer.
struct Response {
  int status = 200;
  std::string reason;                     ///< empty: the usual text for `status`
  HeaderList headers;                     ///< Content-Length is added unless given
  std::string body;                       ///< any bytes
  bool silent = false;                    ///< read the request, never answer
  std::optional<std::size_t> closeAfter;  ///< send the head and this many body bytes, then close
  std::size_t chunkSize = 0;              ///< >0: send the body chunked in pieces of this size
  Milliseconds delay{0};                  ///< wait before answering
  bool closeConnection = false;           ///< close after answering (else keep-alive)
  std::optional<BasicAuthChallenge> basicAuth;

  static Response ok(std::string body, std::string contentType = "text/plain");
  /// An empty body with `status`.
  static Response withStatus(int status);
  static Response redirect(int status, const std::string& location);
};

/// A request as the server received it (a chunked body arrives de-chunked).
struct RecordedRequest {
  std::string method;
  std::string target;  ///< as on the request line: path and query, or a full URL
  std::string path;    ///< target without the query
  HeaderList headers;
  std::string body;
  /// The first header of that name, compared without case; empty when absent.
  std::string header(const std::string& name) const;
};

class ScriptedHttpServer {
 public:
  enum class Transport {
    Http,       ///< plain HTTP
    Https,      ///< TLS with `certificate`
    RefuseTls,  ///< accepts, then closes before any handshake
  };
  struct Options {
    Transport transport = Transport::Http;
    ServerCertificate certificate;  ///< needed for Https
    std::string address = "127.0.0.1";
    unsigned short port = 0;  ///< 0: a free port; 80/443 work inside the wrapper
  };

  /// Starts the server and blocks until it listens (throws std::runtime_error
  /// when it does not within ten seconds). Unrouted requests get 404.
  explicit ScriptedHttpServer(const Options& options);
  /// A plain HTTP server on 127.0.0.1 and a free port.
  ScriptedHttpServer();
  /// An HTTPS server with a certificate for `names` issued by the run's authority.
  static std::unique_ptr<ScriptedHttpServer> https(const std::vector<std::string>& names,
                                                   unsigned short port = 0);
  ~ScriptedHttpServer();

  unsigned short port() const { return port_; }
  /// "http://host:port" or "https://host:port" followed by `path`.
  std::string url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;

  /// Answers `method` ("*" for any) on `path` ("/exact", or "/prefix*") with
  /// `responses` in turn, the last one repeating. A later route wins.
  /// Blocks until the server has taken it.
  void route(const std::string& method, const std::string& path, std::vector<Response> responses);
  void route(const std::string& method, const std::string& path, Response response);
  void clearRoutes();

  /// Every request received so far, in order of arrival.
  std::vector<RecordedRequest> requests() const;
  /// Waits until at least `count` requests have arrived.
  bool waitForRequests(std::size_t count, Milliseconds deadline = Milliseconds(10000)) const;

 private:
  void command(const std::string& json);
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> process_;
  unsigned short port_ = 0;
  bool tls_ = false;
};

/// Splits one recorded HTTP message (head, blank line, body).
RecordedRequest parseRecordedRequest(const std::string& bytes);

}  // namespace vesk::testbench

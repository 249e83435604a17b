/*
 * Drives a Python HTTP server running as a child process. Commands go to its stdin as one line of
 * JSON each, and its stdout returns first the port and then one answer for each command. Requests
 * come back another way: they are read as files from a folder passed to the child, and parsed here
 * on every call to requests(). Routes can therefore be changed while the server runs, and the
 * destructor ends the child by closing its stdin.
 */
#include <testbench/environment.h>
#include <testbench/http_server.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace vesk::testbench {
namespace {

// Builds a JSON string literal. Control characters are escaped too, so the result never holds a
// raw line break, which would split a command in two.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned, because a signed char above 0x7f would be negative and print as more than
  // two hex digits.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      // Header text is Latin-1 on the wire; \u00XX keeps each byte one character.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Hex lets a body hold any bytes, null bytes included, inside JSON text: "A\n" becomes "410a".
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Optional behaviours are added just when they are set, so a plain response stays at status,
// reason, body and headers.
std::string toJson(const Response& r) {
  std::string json = "{\"status\":" + std::to_string(r.status) + ",\"reason\":" + quoted(r.reason) +
                     ",\"body_hex\":\"" + hex(r.body) + "\",\"headers\":[";
  for (std::size_t i = 0; i < r.headers.size(); ++i) {
    json += (i ? "," : "") + std::string("[") + quoted(r.headers[i].first) + "," +
            quoted(r.headers[i].second) + "]";
  }
  json += "]";
  if (r.silent) json += ",\"silent\":true";
  // Tests whether a value is present, not its size: a limit of 0 is still sent, whereas a chunk
  // size or delay of 0 is left out.
  if (r.closeAfter) json += ",\"close_after\":" + std::to_string(*r.closeAfter);
  if (r.chunkSize > 0) json += ",\"chunk_size\":" + std::to_string(r.chunkSize);
  if (r.delay.count() > 0) json += ",\"delay_ms\":" + std::to_string(r.delay.count());
  if (r.closeConnection) json += ",\"close\":true";
  if (r.basicAuth) {
    json += ",\"basic_auth\":{\"user\":" + quoted(r.basicAuth->user) +
            ",\"password\":" + quoted(r.basicAuth->password) + ",\"realm\":" + quoted(r.basicAuth->realm) +
            ",\"proxy\":" + (r.basicAuth->proxy ? "true" : "false") + "}";
  }
  return json + "}";
}

bool equalNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// " one\r" gives "one"; text made up of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

Response Response::ok(std::string body, std::string contentType) {
  Response response;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Type", std::move(contentType));
  return response;
}

Response Response::withStatus(int status) {
  Response response;
  response.status = status;
  return response;
}

Response Response::redirect(int status, const std::string& location) {
  Response response;
  response.status = status;
  response.headers.emplace_back("Location", location);
  return response;
}

// Returns the first match, so later duplicates are seen only through the headers list. A missing
// header and an empty one look the same.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalNoCase(key, name)) return value;
  }
  return {};
}

// Splits raw request bytes into request line, headers and body. Input without a blank line is
// taken as all head, with an empty body.
RecordedRequest parseRecordedRequest(const std::string& bytes) {
  RecordedRequest request;
  // The first blank line ends the head, so the same bytes later in the body are left alone.
  auto headEnd = bytes.find("\r\n\r\n");
  std::size_t bodyStart = headEnd == std::string::npos ? bytes.size() : headEnd + 4;
  std::string head = bytes.substr(0, headEnd == std::string::npos ? bytes.size() : headEnd);
  request.body = bytes.substr(bodyStart);
  std::size_t lineStart = 0;
  bool first = true;
  // The last line sets lineEnd to the head's size, which moves lineStart past it and ends the
  // loop. With <= even an empty head passes through once, as an empty request line.
  while (lineStart <= head.size()) {
    auto lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    std::string line = head.substr(lineStart, lineEnd - lineStart);
    if (first) {
      auto space = line.find(' ');
      request.method = line.substr(0, space);
      auto second = line.find(' ', space + 1);
      // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so four characters from 4 give "/a?b",
      // and the path becomes "/a". Without a second space the count is huge and substr stops at
      // the end of the line.
      request.target = space == std::string::npos ? "" : line.substr(space + 1, second - space - 1);
      request.path = request.target.substr(0, request.target.find('?'));
      first = false;
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      // Cut at the first colon, so "Host: a:80" keeps "a:80" as its value. Repeated headers stay
      // separate and in order.
      request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    lineStart = lineEnd + 2;
  }
  return request;
}

// Returns only after the child has reported its port, so port() and url() can be used at once. If
// the child reports nothing within ten seconds, the constructor throws.
ScriptedHttpServer::ScriptedHttpServer(const Options& options)
    : folder_(TestHome::makeTempDir("httpd")), tls_(options.transport != Transport::Http) {
  std::filesystem::create_directory(folder_ / "requests");
  std::vector<std::string> argv = {"/usr/bin/python3", VESK_TESTBENCH_DIR "/httpd.py",
                                   "--requests",       (folder_ / "requests").string(),
                                   "--address",        options.address,
                                   "--port",           std::to_string(options.port)};
  switch (options.transport) {
    case Transport::Http:
      argv.insert(argv.end(), {"--tls-mode", "plain"});
      break;
    case Transport::Https:
      argv.insert(argv.end(), {"--tls-mode", "tls", "--cert", options.certificate.certificate.string(),
                               "--key", options.certificate.key.string()});
      break;
    case Transport::RefuseTls:
      argv.insert(argv.end(), {"--tls-mode", "refuse"});
      break;
  }
  ChildProcess::Options childOptions;
  // Both pipes are needed: stdin carries the commands, stdout the port line and the answers.
  childOptions.pipeStdin = true;
  childOptions.pipeStdout = true;
  process_ = std::make_unique<ChildProcess>(argv, childOptions);
  auto line = process_->readLine(Milliseconds(10000));
  // rfind with position 0 tests for a prefix. A line "port 8080" passes, and the text from index 5
  // is the number.
  if (!line || line->rfind("port ", 0) != 0) throw std::runtime_error("httpd.py did not start listening");
  port_ = static_cast<unsigned short>(std::stoi(line->substr(5)));
}

ScriptedHttpServer::ScriptedHttpServer() : ScriptedHttpServer(Options()) {}

std::unique_ptr<ScriptedHttpServer> ScriptedHttpServer::https(const std::vector<std::string>& names,
                                                              unsigned short port) {
  Options options;
  options.transport = Transport::Https;
  // Signs a new certificate for each server, which requires the run's authority, so this throws
  // when the environment does not name one.
  options.certificate = CertificateAuthority::run().issue(names);
  options.port = port;
  return std::make_unique<ScriptedHttpServer>(options);
}

ScriptedHttpServer::~ScriptedHttpServer() {
  // The closed pipe tells the child to finish. It has two seconds to do so before it is stopped.
  process_->closeStdin();
  if (!process_->wait(Milliseconds(2000))) process_->stop();
}

std::string ScriptedHttpServer::url(const std::string& path, const std::string& host) const {
  return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

// Waits for the answer before returning, so commands and answers stay paired and a route is
// acknowledged before the test sends its first request.
void ScriptedHttpServer::command(const std::string& json) {
  if (!process_->write(json + "\n")) throw std::runtime_error("httpd.py has ended");
  auto answer = process_->readLine(Milliseconds(10000));
  // No line at all, from a timeout or an ended child, is reported like a refusal, with empty text
  // after the colon.
  if (!answer || *answer != "ok")
    throw std::runtime_error("httpd.py refused a command: " + answer.value_or(""));
}

// The responses keep their order in the command. An empty list is rejected before anything is
// sent.
void ScriptedHttpServer::route(const std::string& method, const std::string& path,
                               std::vector<Response> responses) {
  if (responses.empty()) throw std::invalid_argument("route: no responses");
  std::string json =
      "{\"route\":{\"method\":" + quoted(method) + ",\"path\":" + quoted(path) + ",\"responses\":[";
  for (std::size_t i = 0; i < responses.size(); ++i) json += (i ? "," : "") + toJson(responses[i]);
  command(json + "]}}");
}

void ScriptedHttpServer::route(const std::string& method, const std::string& path, Response response) {
  route(method, path, std::vector<Response>{std::move(response)});
}

void ScriptedHttpServer::clearRoutes() { command("{\"clear\":true}"); }

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "requests")) {
    // Files with another extension are skipped.
    if (entry.path().extension() == ".req") files.push_back(entry.path());
  }
  // A directory is listed in no fixed order. Sorting by path puts the requests in the order of
  // their file names.
  std::sort(files.begin(), files.end());
  std::vector<RecordedRequest> result;
  for (const auto& file : files) result.push_back(parseRecordedRequest(readFile(file)));
  return result;
}

// Reads the folder anew on each poll. More requests than asked for also count as success; false
// means that the deadline passed first.
bool ScriptedHttpServer::waitForRequests(std::size_t count, Milliseconds deadline) const {
  return waitUntil([&] { return requests().size() >= count; }, deadline);
}

}  // namespace vesk::testbench

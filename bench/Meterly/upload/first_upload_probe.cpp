// One fresh process's first upload cycle (a transcript zipped, the request
// body built, the POST over TLS through the sender, the reply read), or, for
// comparison, a plain HTTPS POST of the same body with libcurl that trusts
// the system's certificate folder. Only that part is measured: processor time
// in the process, and, run under callgrind with instrumentation off at the
// start, the instructions. The server is a process of its own. Inside the
// test bench's isolation:
//   tests/support/isolate build/release/bin/meterly_first_upload_probe cycle|plain
#include <curl/curl.h>
#include <testbench/testbench.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "UTUtf8.h"
#include "bench_services.h"
#include "http_sender.h"
#include "upload_reply.h"
#include "upload_request.h"
#include "zip_archive_writer.h"

// Without valgrind's header (its package is not needed to build) the probe
// measures processor time alone.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace fs = std::filesystem;
using namespace meterly;
using namespace vesk::testbench;

namespace {

const char* kReply =
    "<?xml "
    "version=\"1.0\"?><R><REQ_SESSION_ID>S-1</REQ_SESSION_ID><REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>";

bool zipTranscript(const fs::path& transcript, const fs::path& archive) {
  ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(FromUtf8Lenient(archive.string()), 6);
  ZipArchiveWriter::AddFile(zip, FromUtf8Lenient(transcript.filename().string()),
                            FromUtf8Lenient(transcript.string()));
  return ZipArchiveWriter::Close(zip) == ZipOk;
}

/// The sender's first upload cycle in this process.
bool cycle(const std::string& url, const fs::path& transcript, const fs::path& archive) {
  if (!zipTranscript(transcript, archive)) return false;
  meterly_bench::BenchServices services;
  CUTHttpSender sender(url, services);
  std::u16string session;
  return sender.Send(archive, session) == kSendAccepted;
}

std::size_t keep(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

/// A plain POST of `body`, certificates checked against the system's folder.
bool plainPost(const std::string& url, const std::string& body) {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return false;
  CURL* easy = curl_easy_init();
  if (!easy) return false;
  std::string reply;
  curl_slist* headers = curl_slist_append(nullptr, uploadContentTypeHeader().c_str());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
  long status = 0;
  const bool done = curl_easy_perform(easy) == CURLE_OK &&
                    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return done && reply.find("199") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "cycle" && mode != "plain") {
    std::fprintf(stderr, "Usage: meterly_first_upload_probe cycle|plain\n");
    return 2;
  }
  auto server = ScriptedHttpServer::https({"usage.vesk.test"});
  server->route("POST", "/LARKReceiver/receiver.aspx", Response::ok(kReply, "text/xml"));
  const std::string url = server->url("/LARKReceiver/receiver.aspx", "usage.vesk.test");
  const fs::path folder = TestHome::makeTempDir("first-upload");
  const fs::path transcript = folder / "{11111111-2222-4333-8444-555555555555}.utt";
  const fs::path archive = folder / "payload.zip";
  // A transcript of a few runs, as a host leaves one between uploads.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Transcript>\n";
  for (int run = 0; run < 40; ++run)
    text += "  <Run Start=\"2026-12-30T10:" + std::to_string(10 + run) + ":00\" Product=\"Vesk\" Count=\"" +
            std::to_string(run) + "\"/>\n";
  text += "</Transcript>\n";
  writeFile(transcript, text);
  // The plain POST sends the same bytes, made before it is measured.
  std::string body;
  if (mode == "plain") {
    LogNotes notes;
    if (!zipTranscript(transcript, archive) ||
        BuildUploadRequest(UploadFields{}, archive, body, notes) != UploadBodyResult::WithPayload)
      return 1;
  }

  CALLGRIND_START_INSTRUMENTATION;
  const std::clock_t start = std::clock();
  const bool done = mode == "cycle" ? cycle(url, transcript, archive) : plainPost(url, body);
  const std::clock_t end = std::clock();
  CALLGRIND_STOP_INSTRUMENTATION;
  if (!done) {
    std::fprintf(stderr, "the %s upload was not accepted\n", mode.c_str());
    return 1;
  }
  std::printf("cpu_ms=%.3f\n", 1000.0 * static_cast<double>(end - start) / CLOCKS_PER_SEC);
  return 0;
}

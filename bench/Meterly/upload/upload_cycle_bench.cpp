// What one upload cycle costs the host's processor once the process has
// uploaded before: a transcript zipped, the request body built, the POST over
// TLS to a local server, the reply read. Beside it, what reading the
// certificate bundle alone costs: a cycle that read it again would cost more
// than that. The server is a process of its own, so the processor time is the
// host's alone. Inside the test bench's isolation:
//   tests/support/isolate build/release/bin/meterly_upload_cycle_bench
#include <benchmark/benchmark.h>
#include <openssl/x509.h>
#include <testbench/testbench.h>

#include <filesystem>
#include <memory>
#include <string>

#include "UTUtf8.h"
#include "bench_services.h"
#include "http_sender.h"
#include "upload_reply.h"
#include "upload_request.h"
#include "zip_archive_writer.h"

namespace fs = std::filesystem;
using namespace meterly;
using namespace vesk::testbench;

namespace {

const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

struct Fixture {
  std::unique_ptr<ScriptedHttpServer> server = ScriptedHttpServer::https({"usage.vesk.test"});
  fs::path folder = TestHome::makeTempDir("upload-cycle");
  fs::path transcript = folder / "{11111111-2222-4333-8444-555555555555}.utt";
  fs::path archive = folder / "payload.zip";
  std::string url;

  Fixture() {
    server->route("POST", "/LARKReceiver/receiver.aspx",
                  Response::ok("<?xml version=\"1.0\"?><R><REQ_SESSION_ID>S-1</REQ_SESSION_ID>"
                               "<REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>",
                               "text/xml"));
    url = server->url("/LARKReceiver/receiver.aspx", "usage.vesk.test");
    // A transcript of a few runs, as a host leaves one between uploads.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Transcript>\n";
    for (int run = 0; run < 40; ++run)
      text += "  <Run Start=\"2026-12-30T10:" + std::to_string(10 + run) +
              ":00\" Product=\"Vesk\" Feature=\"Open\" Count=\"" + std::to_string(run) + "\"/>\n";
    text += "</Transcript>\n";
    writeFile(transcript, text);
  }

  /// One cycle; the send result.
  int cycle() {
    ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(FromUtf8Lenient(archive.string()), 6);
    ZipArchiveWriter::AddFile(zip, FromUtf8Lenient(transcript.filename().string()),
                              FromUtf8Lenient(transcript.string()));
    if (ZipArchiveWriter::Close(zip) != ZipOk) return -1;
    meterly_bench::BenchServices services;
    CUTHttpSender sender(url, services);
    std::u16string session;
    return sender.Send(archive, session);
  }
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

void BM_UploadCycleAfterTheFirst(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.cycle() != kSendAccepted) {
    state.SkipWithError("the first upload was not accepted");
    return;
  }
  for (auto _ : state)
    if (f.cycle() != kSendAccepted) {
      state.SkipWithError("an upload was not accepted");
      break;
    }
}
BENCHMARK(BM_UploadCycleAfterTheFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The certificate bundle read into a store, as the TLS layer reads it.
void BM_CertificateBundleRead(benchmark::State& state) {
  for (auto _ : state) {
    X509_STORE* store = X509_STORE_new();
    if (X509_STORE_load_file(store, kBundle) != 1) state.SkipWithError("the bundle could not be read");
    X509_STORE_free(store);
  }
}
BENCHMARK(BM_CertificateBundleRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

// Usage start and stop as a host meets them: each round is a fresh process
// that starts tracking (InitUTComponent, InitProductInfo, LogUsageData) and
// cleans up, paired with a fresh process that does the one durable write the
// start cannot avoid (the library's own replacement of a transcript-sized
// file, with its two syncs). Then the same on a disk kept busy by writers
// that sync large files, where CleanUp's 99th percentile is what counts.
// Inside the test bench's isolation:
//   tests/support/isolate build/release/bin/meterly_fresh_bench [ROUNDS]
#include <Meterly/Meterly.h>
#include <platform/atomic_file.h>
#include <platform/folders.h>
#include <testbench/testbench.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The host's side, in the fresh process.
int Usage() {
  const Clock::time_point start = Clock::now();
  if (CUTFacade::InitUTComponent() != UT_INITIALIZED) return 1;
  CUTProductInfo* product = CUTProductInfo::Create();
  product->SetProductLineId({u"BENCH", -1});
  product->SetReleaseId({u"1.0", -1});
  product->SetReleaseType({u"F", -1});
  CUTFacade::InitProductInfo(product, nullptr);
  product->Dispose();
  if (CUTFacade::LogUsageData() != UT_USAGE_LOGGED) return 1;
  const double started = Since(start);
  const Clock::time_point stop = Clock::now();
  CUTFacade::CleanUp();
  std::printf("start %.4f stop %.4f\n", started, Since(stop));
  return 0;
}

// The durable write the start makes, alone, where the transcripts go.
int Write() {
  const fs::path folder = vesk::platform::temporaryFolder();
  const std::string bytes(1940, 'x');
  const Clock::time_point start = Clock::now();
  if (!vesk::platform::replaceFile(folder / "bench-synced.utt", bytes)) return 1;
  std::printf("write %.4f\n", Since(start));
  return 0;
}

struct Sample {
  double start = 0, stop = 0, write = 0;
};

bool Run(const std::string& self, const char* mode, Sample& sample) {
  vesk::testbench::ProgramResult run = vesk::testbench::runProgram({self, mode}, std::chrono::seconds(60));
  if (!run.succeeded()) {
    std::fprintf(stderr, "%s run failed: %s%s\n", mode, run.out.c_str(), run.err.c_str());
    return false;
  }
  if (std::string(mode) == "--usage")
    return std::sscanf(run.out.c_str(), "start %lf stop %lf", &sample.start, &sample.stop) == 2;
  return std::sscanf(run.out.c_str(), "write %lf", &sample.write) == 1;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

bool Rounds(const std::string& self, int rounds, std::vector<double>& starts, std::vector<double>& stops,
            std::vector<double>& writes) {
  for (int i = 0; i < rounds; ++i) {
    Sample usage, write;
    // Paired, in turn first, so that a slow stretch of the machine slows both.
    bool ok = i % 2 ? Run(self, "--usage", usage) && Run(self, "--write", write)
                    : Run(self, "--write", write) && Run(self, "--usage", usage);
    if (!ok) return false;
    starts.push_back(usage.start);
    stops.push_back(usage.stop);
    writes.push_back(write.write);
  }
  return true;
}

/// Writers that keep the disk of the user's data busy: each writes 8 MiB and
/// syncs it, over and over, in a file it keeps below 256 MiB, until stopped.
class DiskLoad {
 public:
  explicit DiskLoad(const fs::path& folder, int writers) {
    for (int i = 0; i < writers; ++i)
      threads_.emplace_back([this, path = folder / ("load-" + std::to_string(i) + ".bin")] { Write(path); });
  }
  ~DiskLoad() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void Write(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(8 << 20, 'l');
    off_t offset = 0;
    while (!stop_) {
      if (::pwrite(fd, block.data(), block.size(), offset) < 0) break;
      ::fdatasync(fd);
      offset = (offset + static_cast<off_t>(block.size())) % (256 << 20);
    }
    ::close(fd);
    fs::remove(path);
  }
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--help") {
    std::puts("Usage: meterly_fresh_bench [ROUNDS]\nRun inside tests/support/isolate.");
    return 0;
  }
  if (mode == "--usage") return Usage();
  if (mode == "--write") return Write();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const std::string self = fs::read_symlink("/proc/self/exe");

  // A used home: the files exist, as on every start but a host's first.
  Sample first;
  if (!Run(self, "--usage", first)) return 1;

  std::vector<double> starts, stops, writes;
  if (!Rounds(self, rounds, starts, stops, writes)) return 1;
  std::printf("fresh start: median %.3f ms over %d (synced write median %.3f ms)\n", Percentile(starts, 0.5),
              rounds, Percentile(writes, 0.5));
  std::printf("fresh stop: median %.3f ms over %d, p99 %.3f ms (synced write median %.3f ms)\n",
              Percentile(stops, 0.5), rounds, Percentile(stops, 0.99), Percentile(writes, 0.5));

  std::vector<double> loadedStarts, loadedStops, loadedWrites;
  {
    DiskLoad load(vesk::platform::temporaryFolder(), 2);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!Rounds(self, rounds, loadedStarts, loadedStops, loadedWrites)) return 1;
  }
  std::printf(
      "loaded disk CleanUp over %d fresh processes: median %.1f ms, p99 %.1f ms, max %.1f ms "
      "(synced write: median %.1f ms, p99 %.1f ms)\n",
      rounds, Percentile(loadedStops, 0.5), Percentile(loadedStops, 0.99), Percentile(loadedStops, 1.0),
      Percentile(loadedWrites, 0.5), Percentile(loadedWrites, 0.99));
  return 0;
}

// How long a host waits for the usage library at start and at exit, beside
// the bare file work it cannot avoid, and whether an idle library wakes up.

#include <Meterly/Meterly.h>
#include <benchmark/benchmark.h>
#include <platform/atomic_file.h>
#include <platform/folders.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::u16string kLine = u"BENCH", kRelease = u"1.0", kFinal = u"F";

void HandInProduct() {
  CUTProductInfo* product = CUTProductInfo::Create();
  product->SetProductLineId({kLine.c_str(), -1});
  product->SetReleaseId({kRelease.c_str(), -1});
  product->SetReleaseType({kFinal.c_str(), -1});
  CUTFacade::InitProductInfo(product, nullptr);
  product->Dispose();
}

void StartAndLog() {
  CUTFacade::InitUTComponent();
  HandInProduct();
  CUTFacade::LogUsageData();
}

// Makes the home a used one: files exist, the folders are there.
void UseHomeOnce() {
  static bool done = false;
  if (done) return;
  StartAndLog();
  CUTFacade::CleanUp();
  done = true;
}

void BM_InitProductAndLog(benchmark::State& state) {
  UseHomeOnce();
  for (auto _ : state) {
    StartAndLog();
    state.PauseTiming();
    CUTFacade::CleanUp();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitProductAndLog)->Unit(benchmark::kMicrosecond);

void BM_CleanUp(benchmark::State& state) {
  UseHomeOnce();
  for (auto _ : state) {
    state.PauseTiming();
    StartAndLog();
    state.ResumeTiming();
    CUTFacade::CleanUp();
  }
}
BENCHMARK(BM_CleanUp)->Unit(benchmark::kMicrosecond);

// The floor: writing a file of a transcript's size and renaming it into place.
void BM_BareWriteAndRename(benchmark::State& state) {
  fs::path folder = vesk::platform::temporaryFolder();
  std::string bytes(1940, 'x');
  for (auto _ : state) {
    std::FILE* file = std::fopen((folder / "bench.tmp").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    fs::rename(folder / "bench.tmp", folder / "bench.utt");
  }
}
BENCHMARK(BM_BareWriteAndRename)->Unit(benchmark::kMicrosecond);

// The same through the crash-safe replacement the library uses.
void BM_CrashSafeReplace(benchmark::State& state) {
  fs::path target = vesk::platform::temporaryFolder() / "bench-safe.utt";
  std::string bytes(1940, 'x');
  for (auto _ : state) vesk::platform::replaceFile(target, bytes);
}
BENCHMARK(BM_CrashSafeReplace)->Unit(benchmark::kMicrosecond);

long ContextSwitches() {
  long total = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// Context switches of the whole process during one idle second (the main
// thread sleeps through it: one switch of its own).
void BM_IdleSecondWakeUps(benchmark::State& state) {
  UseHomeOnce();
  StartAndLog();
  for (auto _ : state) {
    long before = ContextSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.counters["switches"] = static_cast<double>(ContextSwitches() - before);
  }
  CUTFacade::CleanUp();
}
BENCHMARK(BM_IdleSecondWakeUps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A check's pruning pass over 10,000 waiting transcripts (more than
// MaxFileCount allows is never deleted here: the pass only lists and decides),
// beside the floor: reading the same folder and asking each file's status.
// Inside the test bench's isolation:
//   tests/support/isolate build/release/bin/meterly_prune_bench
#include <benchmark/benchmark.h>
#include <platform/folders.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "data/UTTranscriptManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;

/// A data folder with one product whose transcripts folder holds kFiles transcripts.
const fs::path& DataFolder() {
  static const fs::path folder = [] {
    const fs::path data = vesk::platform::temporaryFolder() / "prune-bench";
    const fs::path transcripts = data / "PL_R1" / "Transcripts";
    fs::create_directories(transcripts);
    for (int i = 0; i < kFiles; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "{%08X-1111-4222-8333-944455556666}.utt", i);
      std::FILE* file = std::fopen((transcripts / name).c_str(), "wb");
      std::fputs("transcript", file);
      std::fclose(file);
    }
    return data;
  }();
  return folder;
}

void BM_PruningPass(benchmark::State& state) {
  const fs::path& data = DataFolder();
  for (auto _ : state) {
    std::vector<meterly::TranscriptFile> files;
    std::vector<fs::path> leftovers;
    meterly::ListTranscriptFiles(data, 0, files, leftovers);
    std::vector<std::int64_t> times;
    times.reserve(files.size());
    for (const meterly::TranscriptFile& file : files) times.push_back(file.modified);
    benchmark::DoNotOptimize(meterly::TranscriptsToDelete(times, 2 * kFiles));
    if (files.size() != kFiles) state.SkipWithError("not every transcript was listed");
  }
  state.counters["per_file_us"] =
      benchmark::Counter(static_cast<double>(kFiles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PruningPass)->Unit(benchmark::kMillisecond);

// The floor: the folder's entries and one status query each, nothing else.
void BM_BareListAndStat(benchmark::State& state) {
  const fs::path folder = DataFolder() / "PL_R1" / "Transcripts";
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    long long newest = 0;
    while (dirent* entry = ::readdir(dir)) {
      struct stat st {};
      if (entry->d_name[0] != '.' && ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0)
        newest = std::max<long long>(newest, st.st_mtime);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(newest);
  }
}
BENCHMARK(BM_BareListAndStat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

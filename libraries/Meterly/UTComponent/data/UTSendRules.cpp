#include <platform/atomic_file.h>
#include <platform/file_facts.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>

#include "data/UTTranscriptManager.h"

namespace meterly {

namespace {
std::atomic<UTHostCallback> g_hostCallback{nullptr};
}

void CUTTranscriptManager::SetCallback(UTHostCallback callback) { g_hostCallback.store(callback); }
UTHostCallback CUTTranscriptManager::GetCallback() { return g_hostCallback.load(); }

bool IsTimeToSend(int reason, bool sending, std::int64_t now, std::int64_t lastSend,
                  std::int64_t waitMilliseconds) {
  if (reason == UT_REASON_INITIAL || reason == UT_REASON_RETRY || reason == UT_REASON_SERVER_RESTART)
    return true;
  if (sending) return false;
  // now >= lastSend + wait, without overflow: a damaged file may hold any
  // 64-bit time, and lastSend <= now makes the unsigned difference exact.
  if (lastSend > now) return false;
  std::int64_t wait = waitMilliseconds / 1000;
  return wait <= 0 || static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(lastSend) >=
                          static_cast<std::uint64_t>(wait);
}

std::vector<std::size_t> TranscriptsToDelete(const std::vector<std::int64_t>& lastWriteTimes, int maxCount) {
  if (maxCount < 0) maxCount = 0;
  if (lastWriteTimes.size() <= static_cast<std::size_t>(maxCount)) return {};
  const std::size_t surplus = lastWriteTimes.size() - static_cast<std::size_t>(maxCount);
  // The surplus'th oldest time, found in linear time; only the surplus is sorted.
  std::vector<std::int64_t> times = lastWriteTimes;
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(surplus - 1), times.end());
  const std::int64_t newestGoing = times[surplus - 1];
  std::vector<std::size_t> order;
  order.reserve(surplus);
  for (std::size_t i = 0; i < lastWriteTimes.size(); ++i)
    if (lastWriteTimes[i] < newestGoing) order.push_back(i);
  // Of the files as old as the newest going, the first listed go first.
  for (std::size_t i = 0; i < lastWriteTimes.size() && order.size() < surplus; ++i)
    if (lastWriteTimes[i] == newestGoing) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lastWriteTimes[a] < lastWriteTimes[b]; });
  return order;
}

void ListTranscriptFiles(const std::filesystem::path& dataFolder, std::int64_t staleBefore,
                         std::vector<TranscriptFile>& transcripts,
                         std::vector<std::filesystem::path>& leftovers) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator product(dataFolder, error), end; !error && product != end;
       product.increment(error)) {
    if (!product->is_directory(error)) continue;
    const fs::path folder = product->path() / "Transcripts";
    vesk::platform::forEachEntry(
        folder.c_str(),
        [](std::string_view name) {
          return vesk::platform::isTemporaryFileName(name) ||
                 (name.size() >= 4 && name.compare(name.size() - 4, 4, ".utt") == 0);
        },
        [&](std::string_view name, const vesk::platform::FileFacts& facts) {
          if (facts.folder) return;
          if (vesk::platform::isTemporaryFileName(name)) {
            // What a writer killed mid-write left behind.
            if (facts.modified < staleBefore) leftovers.push_back(folder / name);
            return;
          }
          transcripts.push_back({folder / name, facts.modified});
        });
  }
}

}  // namespace meterly

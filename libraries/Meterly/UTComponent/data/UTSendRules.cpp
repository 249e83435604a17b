#include <algorithm>
#include <numeric>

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
  return now >= lastSend + waitMilliseconds / 1000;
}

std::vector<std::size_t> TranscriptsToDelete(const std::vector<std::int64_t>& lastWriteTimes, int maxCount) {
  if (maxCount < 0) maxCount = 0;
  if (lastWriteTimes.size() <= static_cast<std::size_t>(maxCount)) return {};
  std::vector<std::size_t> order(lastWriteTimes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lastWriteTimes[a] < lastWriteTimes[b]; });
  order.resize(lastWriteTimes.size() - static_cast<std::size_t>(maxCount));
  return order;
}

}  // namespace meterly

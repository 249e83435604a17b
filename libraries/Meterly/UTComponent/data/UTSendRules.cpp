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
  std::vector<std::size_t> order(lastWriteTimes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lastWriteTimes[a] < lastWriteTimes[b]; });
  order.resize(lastWriteTimes.size() - static_cast<std::size_t>(maxCount));
  return order;
}

}  // namespace meterly

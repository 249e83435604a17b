#include "data/UTTimer.h"

#include <algorithm>

namespace meterly {

namespace {

std::mutex& GraveyardLock() {
  static std::mutex lock;  // trivially destructible: usable to the very end
  return lock;
}

std::vector<std::thread>& Graveyard() {
  static std::vector<std::thread> threads;  // built at load (WarmUpStatics): outlives the unload
  return threads;
}

}  // namespace

void WarmUpTimerStatics() { Graveyard(); }

void BuryTimerThread(std::thread thread) {
  std::lock_guard<std::mutex> guard(GraveyardLock());
  Graveyard().push_back(std::move(thread));
}

void ReapTimerThreads() {
  std::vector<std::thread> ready;
  {
    std::lock_guard<std::mutex> guard(GraveyardLock());
    auto& threads = Graveyard();
    auto self = std::find_if(threads.begin(), threads.end(),
                             [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
    std::thread mine;
    if (self != threads.end()) mine = std::move(*self), threads.erase(self);
    ready.swap(threads);
    if (mine.joinable()) threads.push_back(std::move(mine));
  }
  for (auto& thread : ready) thread.join();
}

}  // namespace meterly

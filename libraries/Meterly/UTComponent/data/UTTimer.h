#pragma once
// A periodic timer with a worker thread of its own that calls a member
// function of its owner with the timer's id.

#include <atomic>
#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "util/UTLoggerManager.h"

namespace meterly {

/// Calls `(target->*function)(argument)`. The target is not owned.
template <class Target, class Argument>
class FunctionInvoker {
 public:
  using Function = void (Target::*)(Argument);
  FunctionInvoker(Target* target, Function function) : target_(target), function_(function) {}
  void operator()(Argument argument) const { (target_->*function_)(argument); }

 private:
  Target* target_;
  Function function_;
};

/// Worker threads of timers destroyed from their own tick: they end by
/// themselves once the tick returns and are joined later by ReapTimerThreads().
void BuryTimerThread(std::thread thread);
/// Builds the graveyard at load, so that it is destroyed only after the unload.
void WarmUpTimerStatics();
/// Joins every buried thread except the calling one. The transcript manager
/// calls it when it stops, so no timer thread outlives the library.
void ReapTimerThreads();

/// The pause between calls of a timer whose period is 0 seconds.
inline constexpr std::chrono::milliseconds kZeroPeriodPause{100};

/// Every `period` seconds calls the invoker with `id`, on its own worker
/// thread; the next period starts when the call has returned, so calls never
/// overlap. The first expiry is one period after construction.
///
/// stop() may be called from any thread, including inside the call. The
/// destructor waits for the worker, except on the worker itself (inside the
/// call): then it returns at once and the worker ends when the call returns,
/// touching none of the destroyed timer's members.
template <class Invoker>
class UTTimer {
 public:
  UTTimer(Invoker invoker, int periodSeconds, int id)
      : shared_(std::make_shared<Shared>(std::move(invoker), periodSeconds, id)) {
    Arm(shared_.get());
  }

  ~UTTimer() {
    stop();
    std::unique_lock<std::mutex> guard(workerLock_);  // start() may still be storing the worker
    if (worker_.joinable()) {
      if (worker_.get_id() == std::this_thread::get_id()) {
        BuryTimerThread(std::move(worker_));
      } else {
        std::thread worker = std::move(worker_);
        guard.unlock();
        worker.join();
        ReapTimerThreads();
      }
    }
    UTLog(UT_LOG_DEVDBG, "Timer ID %d terminate the work thread!!", shared_->id);
  }

  UTTimer(const UTTimer&) = delete;
  UTTimer& operator=(const UTTimer&) = delete;

  void start() {
    std::lock_guard<std::mutex> guard(workerLock_);
    if (worker_.joinable()) return;
    UTLog(UT_LOG_DEVDBG, "Timer ID %d start the work thread!! Wait Time Duration %d seconds", shared_->id,
          shared_->period);
    std::shared_ptr<Shared> shared = shared_;
    worker_ = std::thread([shared] { shared->io.run(); });
  }

  void stop() {
    if (!shared_->stopped.exchange(true)) UTLog(UT_LOG_DEVDBG, "Timer ID %d stop timer!!", shared_->id);
    shared_->io.stop();
  }

 private:
  struct Shared {
    Shared(Invoker i, int p, int n) : invoker(std::move(i)), period(p < 0 ? 0 : p), id(n), deadline(io) {}
    Invoker invoker;
    int period;
    int id;
    std::atomic<bool> stopped{false};
    boost::asio::io_context io;
    boost::asio::deadline_timer deadline;
  };

  // The worker's closure owns the shared state, so the pending wait's plain
  // pointer stays valid until the worker has left the event loop, whoever
  // released the timer and on whichever thread.
  static void Arm(Shared* raw) {
    if (raw->period > 0)
      raw->deadline.expires_from_now(boost::posix_time::seconds(raw->period));
    else
      raw->deadline.expires_from_now(boost::posix_time::milliseconds(kZeroPeriodPause.count()));
    raw->deadline.async_wait([raw](const boost::system::error_code& error) {
      if (error || raw->stopped.load()) return;
      raw->invoker(raw->id);
      if (!raw->stopped.load()) Arm(raw);
    });
  }

  std::shared_ptr<Shared> shared_;
  std::mutex workerLock_;  // guards worker_
  std::thread worker_;
};

}  // namespace meterly

#pragma once
// Internal: one in-process request waiting for its response.

#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace kvopipe {

/// Completed exactly once, by the response or by the server's end; the
/// sender waits for it on its own thread.
struct Exchange {
  std::mutex mutex;
  std::condition_variable completed;
  bool done = false;
  bool answered = false;
  QVariantMap response;
  QString error;
  /// Called once after completion, on the completing thread (wakes the sender).
  std::function<void()> wake;

  void complete(bool gotAnswer, QVariantMap attributes, QString why) {
    std::function<void()> toWake;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (done) return;
      done = true;
      answered = gotAnswer;
      response = std::move(attributes);
      error = std::move(why);
      toWake = std::move(wake);
      wake = nullptr;
    }
    completed.notify_all();
    if (toWake) toWake();
  }
};

}  // namespace kvopipe

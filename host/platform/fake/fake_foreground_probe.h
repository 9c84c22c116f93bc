#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/foreground_probe.h"

namespace hm::fake {

// Answers the sample the test set and counts the looks, so a test can wait for the sampler.
class FakeForegroundProbe final : public ForegroundProbe {
 public:
  void set(ForegroundSample sample) {
    std::lock_guard lock(mutex_);
    current_ = std::move(sample);
  }

  ForegroundSample sample() override {
    std::lock_guard lock(mutex_);
    ++looks_;
    changed_.notify_all();
    return current_;
  }

  // True once at least `count` looks were taken, false when `timeout` passed first.
  bool wait_for_looks(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return looks_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  ForegroundSample current_;
  std::size_t looks_ = 0;
};

}  // namespace hm::fake

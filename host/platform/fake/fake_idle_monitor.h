#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/idle_monitor.h"

namespace hm::fake {

// Answers the reading the test set (the input source is the test) and counts the looks, so a
// test can wait for the sampler and see whether it asked at all.
class FakeIdleMonitor final : public IdleMonitor {
 public:
  void set(IdleReading reading) {
    std::lock_guard lock(mutex_);
    current_ = reading;
  }

  IdleReading read() override {
    std::lock_guard lock(mutex_);
    ++looks_;
    changed_.notify_all();
    return current_;
  }

  std::string backend() const override { return "fake"; }

  std::size_t looks() const {
    std::lock_guard lock(mutex_);
    return looks_;
  }

  // True once at least `count` looks were taken, false when `timeout` passed first.
  bool wait_for_looks(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return looks_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  IdleReading current_;
  std::size_t looks_ = 0;
};

}  // namespace hm::fake

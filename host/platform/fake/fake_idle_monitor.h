#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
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

  // With `watchable` set, watch() hands out a watch whose changes the test tells with tell().
  std::unique_ptr<IdleWatch> watch(std::chrono::milliseconds after,
                                   std::function<void(bool idle)> changed) override {
    std::lock_guard lock(mutex_);
    if (!watchable) return nullptr;
    watch_after_ = after;
    watch_changed_ = std::move(changed);
    return std::make_unique<Watch>(*this);
  }
  bool watchable = false;  // set before the monitor is shared
  // Calls the running watch's callback on the calling thread; false without a watch.
  bool tell(bool idle) {
    std::function<void(bool)> changed;
    {
      std::lock_guard lock(mutex_);
      changed = watch_changed_;
    }
    if (!changed) return false;
    changed(idle);
    return true;
  }
  std::chrono::milliseconds watch_after() const {
    std::lock_guard lock(mutex_);
    return watch_after_;
  }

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
  class Watch final : public IdleWatch {
   public:
    explicit Watch(FakeIdleMonitor& monitor) : monitor_(monitor) {}
    ~Watch() override {
      std::lock_guard lock(monitor_.mutex_);
      monitor_.watch_changed_ = nullptr;
    }

   private:
    FakeIdleMonitor& monitor_;
  };

  mutable std::mutex mutex_;
  std::function<void(bool)> watch_changed_;
  std::chrono::milliseconds watch_after_{0};
  std::condition_variable changed_;
  IdleReading current_;
  std::size_t looks_ = 0;
};

}  // namespace hm::fake

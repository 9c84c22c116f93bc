#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/idle_monitor.h"

namespace hm::desktop {

// The longest "离开多久算空闲" the host accepts, in minutes (the UI offers 3, 5 and 10).
inline constexpr std::int64_t kMaxIdleAfterMinutes = 60;

// Away: the screen is locked, or there was no input for at least `after`.
bool is_away(const IdleReading& reading, std::chrono::milliseconds after);

// The user's idle-detection setting and the question the sampler asks before each sample. Off
// until the UI turns it on; the monitor is only asked while it is on. The setting is an atomic:
// the command thread sets it, the sampler thread reads it.
class IdleDetection {
 public:
  explicit IdleDetection(IdleMonitor& monitor) : monitor_(monitor) {}

  // Zero turns detection off.
  void set_after(std::chrono::minutes after) { after_ms_.store(after.count() * 60'000); }
  std::chrono::minutes after() const { return std::chrono::minutes(after_ms_.load() / 60'000); }

  // True while detection is on and the user is away now; one look at the monitor.
  bool away_now() const {
    const std::int64_t after = after_ms_.load();
    return after > 0 && is_away(monitor_.read(), std::chrono::milliseconds(after));
  }

  IdleMonitor& monitor() const { return monitor_; }

 private:
  IdleMonitor& monitor_;
  std::atomic<std::int64_t> after_ms_{0};
};

}  // namespace hm::desktop

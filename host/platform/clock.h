#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace hm {

// Local calendar time broken into fields.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Where all host code reads the time, so tests can run on a fake clock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch (UTC); 0 when the system clock is before 1970.
  virtual std::int64_t now_ms() const = 0;
  // A monotonic time point for measuring spans (splash time, throttles).
  virtual std::chrono::steady_clock::time_point monotonic() const = 0;
  // When this process was started, on the monotonic clock; now where the system cannot tell.
  virtual std::chrono::steady_clock::time_point process_start() const { return monotonic(); }
  // The local calendar time of an instant.
  virtual LocalTime local(std::int64_t epoch_ms) const = 0;
  // Blocks the calling thread for `span`. Only for loops whose pace is their behaviour (the
  // drag's 8 ms, the card keeper's second); waiting for an event uses the event.
  virtual void sleep_for(std::chrono::milliseconds span) const {
    std::this_thread::sleep_for(span);
  }

  LocalTime local_now() const { return local(now_ms()); }
};

}  // namespace hm

#pragma once

#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace hm {

// How long ago a process started, from its /proc/PID/stat line (whose start time counts clock
// ticks since boot), the ticks per second and the time since boot; nothing for a malformed line.
std::optional<std::chrono::milliseconds> process_age(std::string_view stat_line,
                                                     long ticks_per_second,
                                                     std::chrono::milliseconds since_boot);

class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override;
  std::chrono::steady_clock::time_point monotonic() const override;
  // The kernel's start time of the process: loading the libraries before main() counts too.
  std::chrono::steady_clock::time_point process_start() const override;
  LocalTime local(std::int64_t epoch_ms) const override;
};

}  // namespace hm

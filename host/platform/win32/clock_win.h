#pragma once

#include "platform/clock.h"

namespace hm {

// GetSystemTimePreciseAsFileTime for now, the time zone rules of the system for local time.
class WindowsClock final : public Clock {
 public:
  std::int64_t now_ms() const override;
  std::chrono::steady_clock::time_point monotonic() const override;
  LocalTime local(std::int64_t epoch_ms) const override;
};

}  // namespace hm

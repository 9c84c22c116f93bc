#include "platform/linux/clock_linux.h"

#include <ctime>

namespace hm {

std::int64_t SystemClock::now_ms() const {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : ms;
}

std::chrono::steady_clock::time_point SystemClock::monotonic() const {
  return std::chrono::steady_clock::now();
}

LocalTime SystemClock::local(std::int64_t epoch_ms) const {
  std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm fields{};
  if (localtime_r(&seconds, &fields) == nullptr) return {};
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace hm

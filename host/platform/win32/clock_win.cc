#include "platform/win32/clock_win.h"

#include <windows.h>

namespace hm {

namespace {

// FILETIME counts 100 ns steps from 1601-01-01; the Unix epoch is this many steps later.
constexpr std::int64_t kEpochOffset = 116444736000000000LL;
constexpr std::int64_t kStepsPerMs = 10000;

}  // namespace

std::int64_t WindowsClock::now_ms() const {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t steps =
      (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const std::int64_t ms = (steps - kEpochOffset) / kStepsPerMs;
  return ms < 0 ? 0 : ms;
}

std::chrono::steady_clock::time_point WindowsClock::monotonic() const {
  return std::chrono::steady_clock::now();
}

LocalTime WindowsClock::local(std::int64_t epoch_ms) const {
  const std::int64_t steps = epoch_ms * kStepsPerMs + kEpochOffset;
  FILETIME utc{static_cast<DWORD>(steps & 0xFFFFFFFF), static_cast<DWORD>(steps >> 32)};
  SYSTEMTIME utc_fields{};
  SYSTEMTIME local_fields{};
  // The active time zone with its daylight-saving rule (the Ex form, which also knows the rules
  // of past years, is missing from Wine).
  if (!FileTimeToSystemTime(&utc, &utc_fields) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc_fields, &local_fields)) {
    return {};
  }
  return {local_fields.wYear, local_fields.wMonth,  local_fields.wDay,
          local_fields.wHour, local_fields.wMinute, local_fields.wSecond};
}

}  // namespace hm

#include "platform/linux/clock_linux.h"

#include <unistd.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace hm {

std::optional<std::chrono::milliseconds> process_age(std::string_view stat_line,
                                                     long ticks_per_second,
                                                     std::chrono::milliseconds since_boot) {
  // "PID (NAME) STATE PPID …": the name may hold spaces and parentheses, so the fields are
  // counted from its last ')'. The start time is field 22, the 20th after the name.
  auto close = stat_line.rfind(')');
  if (close == std::string_view::npos || ticks_per_second <= 0) return std::nullopt;
  std::string_view rest = stat_line.substr(close + 1);
  for (int field = 0; field < 19; ++field) {
    auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    auto end = rest.find(' ', start);
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  auto start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(start);
  unsigned long long ticks = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ticks);
  if (error != std::errc() || (end != rest.data() + rest.size() && *end != ' ' && *end != '\n')) {
    return std::nullopt;
  }
  auto started = std::chrono::milliseconds(static_cast<long long>(ticks * 1000 / ticks_per_second));
  if (started > since_boot) return std::chrono::milliseconds(0);
  return since_boot - started;
}

std::int64_t SystemClock::now_ms() const {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : ms;
}

std::chrono::steady_clock::time_point SystemClock::monotonic() const {
  return std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point SystemClock::process_start() const {
  auto now = std::chrono::steady_clock::now();
  std::ifstream in("/proc/self/stat");
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  timespec boot{};
  if (line.empty() || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return now;
  auto since_boot =
      std::chrono::seconds(boot.tv_sec) +
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(boot.tv_nsec));
  auto age = process_age(line, sysconf(_SC_CLK_TCK), since_boot);
  return age ? now - *age : now;
}

LocalTime SystemClock::local(std::int64_t epoch_ms) const {
  std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm fields{};
  if (localtime_r(&seconds, &fields) == nullptr) return {};
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace hm

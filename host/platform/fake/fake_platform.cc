#include "platform/fake/fake_platform.h"

#include <ctime>

namespace hm::fake {

std::int64_t FakeClock::now_ms() const {
  std::lock_guard lock(mutex_);
  return now_ms_;
}

std::chrono::steady_clock::time_point FakeClock::monotonic() const {
  std::lock_guard lock(mutex_);
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonic_ms_));
}

LocalTime FakeClock::local(std::int64_t epoch_ms) const {
  std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000 + offset_minutes_ * 60LL);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

void FakeClock::sleep_for(std::chrono::milliseconds span) const {
  std::int64_t now = 0;
  {
    std::lock_guard lock(mutex_);
    now_ms_ += span.count();
    monotonic_ms_ += span.count();
    now = now_ms_;
  }
  if (after_sleep) after_sleep(now);
}

void FakeClock::set_now_ms(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  monotonic_ms_ += ms - now_ms_;
  now_ms_ = ms;
}

void FakeClock::advance_ms(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  now_ms_ += ms;
  monotonic_ms_ += ms;
}

bool FakeProcessLauncher::launch_detached(const std::vector<std::string>& argv) {
  std::lock_guard lock(mutex_);
  calls_.push_back(argv);
  return result;
}

std::optional<ProcessOutcome> FakeProcessLauncher::run(const std::vector<std::string>& argv,
                                                       std::chrono::milliseconds) {
  {
    std::lock_guard lock(mutex_);
    runs_.push_back(argv);
  }
  if (respond) return respond(argv);
  return ProcessOutcome{};
}

std::vector<std::vector<std::string>> FakeProcessLauncher::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::vector<std::string>> FakeProcessLauncher::runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

}  // namespace hm::fake

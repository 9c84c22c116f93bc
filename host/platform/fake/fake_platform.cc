#include "platform/fake/fake_platform.h"

#include <chrono>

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
  using namespace std::chrono;
  const sys_seconds shifted{seconds(epoch_ms / 1000 + offset_minutes_ * 60LL)};
  const auto day = floor<days>(shifted);
  const year_month_day date{day};
  const hh_mm_ss time{shifted - day};
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<int>(time.seconds().count())};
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

bool FakeProcessLauncher::detach(const std::vector<std::string>& argv, const DetachedLaunch& how) {
  std::lock_guard lock(mutex_);
  calls_.push_back(argv);
  launches_.push_back(how);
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

std::vector<DetachedLaunch> FakeProcessLauncher::launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

std::vector<std::vector<std::string>> FakeProcessLauncher::runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

}  // namespace hm::fake

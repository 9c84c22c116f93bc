#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_idle_monitor.h"
#include "platform/platform.h"

namespace hm::fake {

// A clock the test sets. Local time is UTC shifted by a fixed offset. sleep_for returns at once
// after moving the time on by the span and then calling `after_sleep` (when set) with the new
// time, on the sleeping thread: that is where a test changes the world between two passes.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t now_ms = 0, int utc_offset_minutes = 0)
      : now_ms_(now_ms), offset_minutes_(utc_offset_minutes) {}

  std::int64_t now_ms() const override;
  std::chrono::steady_clock::time_point monotonic() const override;
  LocalTime local(std::int64_t epoch_ms) const override;
  void sleep_for(std::chrono::milliseconds span) const override;

  void set_now_ms(std::int64_t ms);
  void advance_ms(std::int64_t ms);

  // Set before the clock is shared with another thread.
  std::function<void(std::int64_t now_ms)> after_sleep;

 private:
  mutable std::mutex mutex_;
  mutable std::int64_t now_ms_;
  mutable std::int64_t monotonic_ms_ = 0;
  int offset_minutes_;
};

// Folders chosen by the test.
class FakeSystemPaths final : public SystemPaths {
 public:
  std::optional<std::filesystem::path> executable;
  std::optional<std::filesystem::path> roaming;
  std::filesystem::path temp;
  // Folders the user may not write; every other folder may be written.
  std::set<std::filesystem::path> read_only;

  std::optional<std::filesystem::path> executable_path() const override { return executable; }
  std::optional<std::filesystem::path> roaming_app_data() const override { return roaming; }
  std::filesystem::path temp_dir() const override { return temp; }
  bool user_can_write(const std::filesystem::path& folder) const override {
    return !read_only.contains(folder);
  }
};

// Records every launch; answers `result`. Programs run to their end are recorded apart and
// answered by `respond` (when unset: exit code 0, no output).
class FakeProcessLauncher final : public ProcessLauncher {
 public:
  bool result = true;
  std::function<std::optional<ProcessOutcome>(const std::vector<std::string>& argv)> respond;

  std::optional<ProcessOutcome> run(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit) override;
  std::vector<std::vector<std::string>> calls() const;
  // How each detached program was started, in the order of calls().
  std::vector<DetachedLaunch> launches() const;
  std::vector<std::vector<std::string>> runs() const;

 protected:
  bool detach(const std::vector<std::string>& argv, const DetachedLaunch& how) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
  std::vector<DetachedLaunch> launches_;
  std::vector<std::vector<std::string>> runs_;
};

// An autostart switch held in memory.
class FakeAutostart final : public Autostart {
 public:
  bool enabled = false;
  bool is_enabled() const override { return enabled; }
  Result<void> enable() override {
    enabled = true;
    return {};
  }
  Result<void> disable() override {
    enabled = false;
    return {};
  }
};

// Bundles the fakes into a Platform.
struct FakePlatform {
  FakeClock clock;
  FakeSystemPaths paths;
  FakeProcessLauncher launcher;
  FakeIdleMonitor idle;
  Platform platform{clock, paths, launcher, idle};
};

}  // namespace hm::fake

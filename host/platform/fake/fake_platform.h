#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hm::fake {

// A clock the test sets. Local time is UTC shifted by a fixed offset.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t now_ms = 0, int utc_offset_minutes = 0)
      : now_ms_(now_ms), offset_minutes_(utc_offset_minutes) {}

  std::int64_t now_ms() const override;
  std::chrono::steady_clock::time_point monotonic() const override;
  LocalTime local(std::int64_t epoch_ms) const override;

  void set_now_ms(std::int64_t ms);
  void advance_ms(std::int64_t ms);

 private:
  mutable std::mutex mutex_;
  std::int64_t now_ms_;
  std::int64_t monotonic_ms_ = 0;
  int offset_minutes_;
};

// Folders chosen by the test.
class FakeSystemPaths final : public SystemPaths {
 public:
  std::optional<std::filesystem::path> executable;
  std::optional<std::filesystem::path> roaming;
  std::filesystem::path temp;

  std::optional<std::filesystem::path> executable_path() const override { return executable; }
  std::optional<std::filesystem::path> roaming_app_data() const override { return roaming; }
  std::filesystem::path temp_dir() const override { return temp; }
};

// Records every launch; answers `result`.
class FakeProcessLauncher final : public ProcessLauncher {
 public:
  bool result = true;

  bool launch_detached(const std::vector<std::string>& argv) override;
  std::vector<std::vector<std::string>> calls() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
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

// Bundles the three fakes into a Platform.
struct FakePlatform {
  FakeClock clock;
  FakeSystemPaths paths;
  FakeProcessLauncher launcher;
  Platform platform{clock, paths, launcher};
};

}  // namespace hm::fake

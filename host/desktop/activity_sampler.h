#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/activity_rules.h"
#include "desktop/idle_detection.h"
#include "desktop/usage_store.h"
#include "platform/clock.h"
#include "platform/foreground_probe.h"

namespace hm::desktop {

inline constexpr std::chrono::milliseconds kSamplePause{10'000};
// The sampler saves when more than this has passed since its last save.
inline constexpr std::int64_t kSaveEveryMs = 30'000;

// One sampling step for a foreground `sample` taken at `now_ms`: skips what is never recorded
// (no window, pid 0 or `own_pid`, no image path, an empty or skipped program name, an empty
// title), names and classifies the program by `rules`, merges the sample into `store` and saves
// when more than 30 s passed since the last save. True when the sample was recorded.
bool sampling_step(std::int64_t now_ms, const ForegroundSample& sample, std::uint32_t own_pid,
                   UsageStore& store, const CategoryRules& rules = builtin_category_rules());

// The step for a sample taken while the user is away: merges a slice of the "idle" category,
// with no program and no title, and saves as `sampling_step` does.
void idle_step(std::int64_t now_ms, UsageStore& store);

// The sampler thread: pauses, then takes one step, for as long as it lives: the idle step while
// `idle` says the user is away, else a look at the foreground window, filed by `rules`. The
// destructor wakes the pause and joins the thread.
class ActivitySampler {
 public:
  ActivitySampler(UsageStore& store, Clock& clock, ForegroundProbe& probe, std::uint32_t own_pid,
                  const IdleDetection& idle, std::chrono::milliseconds pause = kSamplePause,
                  const CategoryRules& rules = builtin_category_rules());
  ~ActivitySampler();
  ActivitySampler(const ActivitySampler&) = delete;
  ActivitySampler& operator=(const ActivitySampler&) = delete;

 private:
  void run();

  UsageStore& store_;
  Clock& clock_;
  ForegroundProbe& probe_;
  const std::uint32_t own_pid_;
  const IdleDetection& idle_;
  const std::chrono::milliseconds pause_;
  const CategoryRules& rules_;
  std::mutex mutex_;  // guards stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// Loads "usage.json" of `per_user_folder` into `store` and starts the sampler thread, whose
// first sample comes 10 s later. `store`, `clock`, `probe`, `idle` and `rules` must outlive the
// result.
std::unique_ptr<ActivitySampler> start_activity_sampler(
    UsageStore& store, const std::filesystem::path& per_user_folder, Clock& clock,
    ForegroundProbe& probe, std::uint32_t own_pid, const IdleDetection& idle,
    const CategoryRules& rules);

}  // namespace hm::desktop

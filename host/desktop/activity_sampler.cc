#include "desktop/activity_sampler.h"

#include "desktop/activity_rules.h"

namespace hm::desktop {

namespace {

void save_when_due(std::int64_t now_ms, UsageStore& store) {
  if (now_ms - store.last_save_ms() > kSaveEveryMs) {
    store.set_last_save_ms(now_ms);
    store.save();
  }
}

}  // namespace

bool sampling_step(std::int64_t now_ms, const ForegroundSample& sample, std::uint32_t own_pid,
                   UsageStore& store, const CategoryRules& rules) {
  if (!sample.has_window) return false;
  if ((sample.pid == 0 && !sample.named_by_app_id) || sample.pid == own_pid) return false;
  if (!sample.image_path) return false;

  const std::string app = program_name_from_path(*sample.image_path);
  if (app.empty()) return false;
  const std::string lower_app = lower_case(app);
  if (is_skipped_program(lower_app)) return false;

  const std::string title = first_code_points(valid_utf8(sample.title), kMaxTitleCodePoints);
  if (title.empty()) return false;

  const std::string_view category = rules.classify(lower_app, lower_case(title));
  now_ms = std::max<std::int64_t>(0, now_ms);
  store.merge(now_ms, app, title, category);
  save_when_due(now_ms, store);
  return true;
}

void idle_step(std::int64_t now_ms, UsageStore& store) {
  now_ms = std::max<std::int64_t>(0, now_ms);
  store.merge(now_ms, "", "", "idle");
  save_when_due(now_ms, store);
}

ActivitySampler::ActivitySampler(UsageStore& store, Clock& clock, ForegroundProbe& probe,
                                 std::uint32_t own_pid, const IdleDetection& idle,
                                 std::chrono::milliseconds pause, const CategoryRules& rules)
    : store_(store),
      clock_(clock),
      probe_(probe),
      own_pid_(own_pid),
      idle_(idle),
      pause_(pause),
      rules_(rules) {
  thread_ = std::thread([this] { run(); });
}

ActivitySampler::~ActivitySampler() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ActivitySampler::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, pause_, [this] { return stopping_; })) return;
    }
    if (idle_.away_now()) {
      idle_step(clock_.now_ms(), store_);
      continue;
    }
    const ForegroundSample sample = probe_.sample();
    (void)sampling_step(clock_.now_ms(), sample, own_pid_, store_, rules_);
  }
}

std::unique_ptr<ActivitySampler> start_activity_sampler(
    UsageStore& store, const std::filesystem::path& per_user_folder, Clock& clock,
    ForegroundProbe& probe, std::uint32_t own_pid, const IdleDetection& idle,
    const CategoryRules& rules) {
  store.open(per_user_folder / "usage.json", clock.now_ms());
  return std::make_unique<ActivitySampler>(store, clock, probe, own_pid, idle, kSamplePause, rules);
}

}  // namespace hm::desktop

#include "desktop/card_keeper.h"

#include <algorithm>
#include <string>
#include <utility>

namespace hm::desktop {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartDelay{600};
constexpr milliseconds kPass{1000};
constexpr int kCheckEvery = 5;

}  // namespace

CardKeeper::CardKeeper(WindowSystem& windows, const DeskPlacement& placement, const Clock& clock,
                       const DragState& drag, Logger log)
    : windows_(windows), placement_(placement), clock_(clock), drag_(drag), log_(std::move(log)) {}

void CardKeeper::stop() {
  std::lock_guard lock(changes_mutex_);
  stopping_.store(true);
  if (changes_ != nullptr) changes_->stop();
}

void CardKeeper::run() {
  clock_.sleep_for(kStartDelay);
  if (stopping_.load()) return;
  place_at_start();
  if (auto changes = windows_.watch_changes()) {
    {
      std::lock_guard lock(changes_mutex_);
      if (stopping_.load()) return;
      changes_ = changes.get();
    }
    run_on_changes(*changes);
    std::lock_guard lock(changes_mutex_);
    changes_ = nullptr;
    return;
  }
  for (int pass = 1; pass <= kKeeperPasses; ++pass) {
    clock_.sleep_for(kPass);
    if (stopping_.load()) return;
    auto foreground = windows_.foreground();
    if (!drag_.in_progress() && pass % kCheckEvery == 0 &&
        clock_.now_ms() >= drag_.quiet_until_ms()) {
      push_down_if_covered(foreground);
    }
    record(kCardTitle, "deskcard");
    record(kPetTitle, "pet");
  }
}

void CardKeeper::run_on_changes(DesktopChanges& changes) {
  using Time = std::chrono::steady_clock::time_point;
  const Time end = clock_.monotonic() + kKeeperPasses * kPass;
  // A stack check waits for `check_at` while `check_due`; the first comes at once.
  bool check_due = false;
  Time check_at = end;
  Time next_allowed = clock_.monotonic();
  while (!stopping_.load()) {
    const Time now = clock_.monotonic();
    if (now >= end) return;
    const Time until = check_due ? std::min(check_at, end) : end;
    const bool changed = changes.wait(std::chrono::duration_cast<milliseconds>(until - now));
    if (stopping_.load()) return;
    if (changed) {
      clock_.sleep_for(kPass);
      if (stopping_.load()) return;
      record(kCardTitle, "deskcard");
      record(kPetTitle, "pet");
      if (!check_due) {
        check_due = true;
        check_at = std::max(clock_.monotonic(), next_allowed);
      }
    }
    if (!check_due || clock_.monotonic() < check_at) continue;
    if (drag_.in_progress()) {
      check_at = clock_.monotonic() + kPass;
      continue;
    }
    if (const std::int64_t quiet = drag_.quiet_until_ms() - clock_.now_ms(); quiet > 0) {
      check_at = clock_.monotonic() + milliseconds(quiet);
      continue;
    }
    push_down_if_covered(windows_.foreground());
    check_due = false;
    next_allowed = clock_.monotonic() + kCheckEvery * kPass;
  }
}

void CardKeeper::place_at_start() {
  auto card = windows_.find_own_window(kCardTitle);
  if (!card) {
    log_("card hwnd missing at boot");
    return;
  }
  Point corner = placement_.read_position("deskcard")
                     .value_or(default_corner(windows_.primary_monitor(), CornerRow::kCardAtStart));
  windows_.place(*card, Layer::kBottom, corner);
  log_("card hwnd=" + std::to_string(*card) + " placed");
  if (!placement_.read_on_off("card")) windows_.hide(*card);
}

void CardKeeper::push_down_if_covered(std::optional<WindowId> foreground) {
  auto card = windows_.find_own_window(kCardTitle);
  if (!card || card == foreground) return;
  auto card_rect = windows_.rect(*card);
  if (!card_rect || card_rect->empty()) return;
  const Point centre = card_rect->centre();
  for (WindowId window : windows_.stacking_from_top()) {
    if (window == *card) return;
    if (!windows_.visible(window) || windows_.minimised(window)) continue;
    if (windows_.title(window).empty()) continue;
    auto rect = windows_.rect(window);
    if (rect && rect->contains_strictly(centre)) {
      windows_.place(*card, Layer::kBottom, std::nullopt);
      return;
    }
  }
}

// A hidden window is not recorded: where it waits while hidden is not where the user put it,
// and recording it would replace the default corner it is shown at the first time.
void CardKeeper::record(std::string_view title, std::string_view label) {
  auto window = windows_.find_own_window(title);
  if (!window || !windows_.visible(*window)) return;
  if (auto rect = windows_.rect(*window))
    placement_.record_position(label, {rect->left, rect->top});
}

CardKeeperThread::CardKeeperThread(WindowSystem& windows, const DeskPlacement& placement,
                                   const Clock& clock, const DragState& drag, Logger log)
    : keeper_(windows, placement, clock, drag, std::move(log)),
      thread_([this] { keeper_.run(); }) {}

CardKeeperThread::~CardKeeperThread() {
  keeper_.stop();
  thread_.join();
}

}  // namespace hm::desktop

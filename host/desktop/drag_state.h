#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/window_system.h"

namespace hm::desktop {

// Where a drag began: the window, its top-left corner and the cursor at that moment.
struct DragStart {
  WindowId window = 0;
  Point window_corner;
  Point cursor;
  bool pet = false;  // the pet stays topmost while it moves, the card at the bottom
};

// One step of a drag: where the window goes for the cursor's new position.
struct DragStep {
  WindowId window = 0;
  Point corner;
  bool pet = false;
};

// The process's one drag (held under one lock, never across a window call) and the card
// keeper's quiet-until time (an atomic millisecond time stamp, 0 at start).
class DragState {
 public:
  // Fills the drag, replacing one in progress, then sets the quiet-until time.
  void begin(const DragStart& start, std::int64_t quiet_until_ms);
  // The corner that keeps the cursor where it held the window; nothing when no drag is in
  // progress.
  std::optional<DragStep> follow(Point cursor) const;
  // Empties the drag, then sets the quiet-until time.
  void end(std::int64_t quiet_until_ms);
  bool in_progress() const;

  std::int64_t quiet_until_ms() const { return quiet_until_ms_.load(); }
  void set_quiet_until_ms(std::int64_t ms) { quiet_until_ms_.store(ms); }

 private:
  mutable std::mutex mutex_;
  std::optional<DragStart> drag_;
  std::atomic<std::int64_t> quiet_until_ms_{0};
};

}  // namespace hm::desktop

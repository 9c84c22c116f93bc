#include "desktop/drag_state.h"

#include <algorithm>
#include <limits>

namespace hm::desktop {
namespace {

// cursor + (start corner - start cursor), held to the 32-bit range instead of wrapping.
std::int32_t follow_axis(std::int32_t cursor, std::int32_t corner, std::int32_t start_cursor) {
  const std::int64_t value = static_cast<std::int64_t>(cursor) + corner - start_cursor;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void DragState::begin(const DragStart& start, std::int64_t quiet_until_ms) {
  {
    std::lock_guard lock(mutex_);
    drag_ = start;
  }
  set_quiet_until_ms(quiet_until_ms);
}

std::optional<DragStep> DragState::follow(Point cursor) const {
  std::lock_guard lock(mutex_);
  if (!drag_) return std::nullopt;
  return DragStep{drag_->window,
                  {follow_axis(cursor.x, drag_->window_corner.x, drag_->cursor.x),
                   follow_axis(cursor.y, drag_->window_corner.y, drag_->cursor.y)},
                  drag_->pet};
}

void DragState::end(std::int64_t quiet_until_ms) {
  {
    std::lock_guard lock(mutex_);
    drag_.reset();
  }
  set_quiet_until_ms(quiet_until_ms);
}

bool DragState::in_progress() const {
  std::lock_guard lock(mutex_);
  return drag_.has_value();
}

}  // namespace hm::desktop

#include "desktop/desk_corners.h"

#include <algorithm>
#include <cmath>

namespace hm::desktop {

Point default_corner(const std::optional<MonitorInfo>& monitor, CornerRow row) {
  if (!monitor || !(monitor->scale > 0)) return {900, 400};
  struct Row {
    int width, height, right_gap, bottom_gap;
  };
  Row r{};
  switch (row) {
    case CornerRow::kCardAtStart:
      r = {372, 560, 40, 320};
      break;
    case CornerRow::kPetShown:
      r = {220, 250, 40, 60};
      break;
    case CornerRow::kCardShown:
      r = {340, 470, 40, 320};
      break;
  }
  const double scale = monitor->scale;
  const auto logical_width = static_cast<long long>(std::trunc(monitor->width_px / scale));
  const auto logical_height = static_cast<long long>(std::trunc(monitor->height_px / scale));
  const long long x = std::max(logical_width - r.width - r.right_gap, 0LL);
  const long long y = std::max(logical_height - (r.height + r.bottom_gap), 0LL);
  return {static_cast<std::int32_t>(std::llround(static_cast<double>(x) * scale)),
          static_cast<std::int32_t>(std::llround(static_cast<double>(y) * scale))};
}

}  // namespace hm::desktop

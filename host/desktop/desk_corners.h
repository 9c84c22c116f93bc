#pragma once

#include <optional>

#include "platform/window_system.h"

namespace hm::desktop {

// The three situations that place a desk window without a recorded corner.
enum class CornerRow { kCardAtStart, kPetShown, kCardShown };

// The default top-left corner of a desk window near the bottom-right of the primary monitor, in
// physical pixels; (900, 400) when there is no primary monitor. The gaps are logical pixels: the
// corner is worked out on the monitor's logical size (its pixels divided by the scale, cut to
// an integer) and then scaled back, so it keeps its place at the bottom-right on a scaled
// monitor (placed unscaled, it would land mid-screen there). A corner below 0 becomes 0.
Point default_corner(const std::optional<MonitorInfo>& monitor, CornerRow row);

}  // namespace hm::desktop

#pragma once

#include <optional>

#include "platform/window_system.h"

namespace hm::desktop {

// The three situations that place a desk window without a recorded corner.
enum class CornerRow { kCardAtStart, kPetShown, kCardShown };

// The desk windows' sizes in logical pixels, as the window table creates them.
inline constexpr int kCardWidth = 372;
inline constexpr int kCardHeight = 560;
inline constexpr int kPetWidth = 220;
inline constexpr int kPetHeight = 250;

struct DeskCorners {
  Point card;
  Point pet;
};

// The default top-left corners of the card and the pet on the primary monitor, in physical
// pixels; (900, 400) for both when there is no primary monitor. Both sit at the bottom right:
// the card 40 px from the right edge and 320 px above the bottom, the pet under it, 40 px from
// the right and 60 px above the bottom. Where that column does not fit, the pet sits to the
// left of the card at the bottom; on a monitor too narrow for that too, as far under the card
// as it fits. The two never overlap on any monitor that can hold them side by side or one
// above the other. Gaps are logical pixels: the corners are worked out on the monitor's
// logical size (its pixels divided by the scale, cut to an integer) and scaled back. A corner
// below 0 becomes 0.
DeskCorners default_corners(const std::optional<MonitorInfo>& monitor);

// The corner of one row: the card's for both card rows (the card keeper places the card where
// showing it does), the pet's for the pet.
Point default_corner(const std::optional<MonitorInfo>& monitor, CornerRow row);

}  // namespace hm::desktop

#include "desktop/desk_corners.h"

#include <algorithm>
#include <cmath>

namespace hm::desktop {
namespace {

constexpr long long kRightGap = 40;
constexpr long long kCardBottomGap = 320;
constexpr long long kPetBottomGap = 60;
constexpr long long kBetween = 10;  // between the two windows when they sit close

struct Logical {
  long long x, y;
};

struct LogicalCorners {
  Logical card, pet;
};

bool overlap(const LogicalCorners& c) {
  return c.card.x < c.pet.x + kPetWidth && c.pet.x < c.card.x + kCardWidth &&
         c.card.y < c.pet.y + kPetHeight && c.pet.y < c.card.y + kCardHeight;
}

LogicalCorners logical_corners(long long width, long long height) {
  const auto at_least_0 = [](long long v) { return std::max(v, 0LL); };
  LogicalCorners c{
      .card = {at_least_0(width - kCardWidth - kRightGap),
               at_least_0(height - (kCardHeight + kCardBottomGap))},
      .pet = {at_least_0(width - kPetWidth - kRightGap),
              at_least_0(height - (kPetHeight + kPetBottomGap))},
  };
  if (!overlap(c)) return c;
  // Too low for the column: the pet goes to the card's left, at the bottom, with the card moved
  // in from the right edge as far as that needs.
  if (width >= kPetWidth + kBetween + kCardWidth) {
    c.card.x = std::max(c.card.x, kPetWidth + kBetween);
    c.pet.x = c.card.x - kBetween - kPetWidth;
    return c;
  }
  // Too narrow for that too: the card at the top, the pet as far under it as the monitor lets.
  c.card.y = 0;
  c.pet.y = std::max(c.pet.y, std::min(kCardHeight + kBetween, at_least_0(height - kPetHeight)));
  return c;
}

Point physical(Logical p, double scale) {
  return {static_cast<std::int32_t>(std::llround(static_cast<double>(p.x) * scale)),
          static_cast<std::int32_t>(std::llround(static_cast<double>(p.y) * scale))};
}

}  // namespace

DeskCorners default_corners(const std::optional<MonitorInfo>& monitor) {
  if (!monitor || !(monitor->scale > 0)) return {{900, 400}, {900, 400}};
  const double scale = monitor->scale;
  const auto c = logical_corners(static_cast<long long>(std::trunc(monitor->width_px / scale)),
                                 static_cast<long long>(std::trunc(monitor->height_px / scale)));
  return {physical(c.card, scale), physical(c.pet, scale)};
}

Point default_corner(const std::optional<MonitorInfo>& monitor, CornerRow row) {
  const auto corners = default_corners(monitor);
  return row == CornerRow::kPetShown ? corners.pet : corners.card;
}

}  // namespace hm::desktop

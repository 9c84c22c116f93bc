#include "desktop/desk_corners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace hm::desktop {
namespace {

struct Box {
  long long left, top, right, bottom;
};

Box box(Point p, int width, int height, double scale) {
  return {p.x, p.y, p.x + std::llround(width * scale), p.y + std::llround(height * scale)};
}

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(DefaultCorners, SitAtTheBottomRightOfThePrimaryMonitor) {
  struct Case {
    const char* what;
    std::optional<MonitorInfo> monitor;
    Point card, pet;
  };
  // 2880 × 1620 at 1.5 is 1920 × 1080 logical: the same place, in physical pixels.
  const Case cases[] = {
      // The card's column above the pet: 10 px between them.
      {"full HD", MonitorInfo{1920, 1080, 1.0}, {1508, 200}, {1660, 770}},
      {"full HD at 1.5", MonitorInfo{2880, 1620, 1.5}, {2262, 300}, {2490, 1155}},
      {"4K at 2", MonitorInfo{3840, 2160, 2.0}, {3016, 400}, {3320, 1540}},
      {"1440p", MonitorInfo{2560, 1440, 1.0}, {2148, 560}, {2300, 1130}},
      // Too low for the column: the pet beside the card, both at the bottom right.
      {"1366 × 768", MonitorInfo{1366, 768, 1.0}, {954, 0}, {724, 458}},
      // 1366 / 1.25 = 1092.8, cut to 1092 logical pixels before the gaps are taken off.
      {"fractional logical width", MonitorInfo{1366, 768, 1.25}, {850, 0}, {563, 380}},
      {"full HD at 1.25 (1536 × 864 logical)",
       MonitorInfo{1920, 1080, 1.25},
       {1405, 0},
       {1118, 693}},
      {"1280 × 720", MonitorInfo{1280, 720, 1.0}, {868, 0}, {638, 410}},
      // The card pushed in from the right edge to leave the pet its room.
      {"800 × 600", MonitorInfo{800, 600, 1.0}, {388, 0}, {158, 290}},
      // Too narrow to be side by side, tall enough to be one above the other.
      {"portrait 600 × 900", MonitorInfo{600, 900, 1.0}, {188, 20}, {340, 590}},
      {"portrait 500 × 860", MonitorInfo{500, 860, 1.0}, {88, 0}, {240, 570}},
      // Room for neither: they overlap, at the top left of what there is.
      {"a monitor too small for both", MonitorInfo{200, 100, 1.0}, {0, 0}, {0, 0}},
      {"no primary monitor", std::nullopt, {900, 400}, {900, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto corners = default_corners(c.monitor);
    EXPECT_EQ(corners.card, c.card);
    EXPECT_EQ(corners.pet, c.pet);
    EXPECT_EQ(default_corner(c.monitor, CornerRow::kCardShown), c.card);
    EXPECT_EQ(default_corner(c.monitor, CornerRow::kCardAtStart), c.card)
        << "the card keeper places the card where showing it does";
    EXPECT_EQ(default_corner(c.monitor, CornerRow::kPetShown), c.pet);
  }
}

// On every monitor that can hold both windows side by side or one above the other, the
// defaults never overlap and both lie on the monitor.
TEST(DefaultCorners, NeverOverlapOnAnyMonitorThatHoldsBoth) {
  for (double scale : {1.0, 1.25, 1.5, 2.0}) {
    for (int width = 480; width <= 4200; width += 37) {
      for (int height = 480; height <= 2400; height += 29) {
        const MonitorInfo monitor{static_cast<int>(width * scale), static_cast<int>(height * scale),
                                  scale};
        const bool side_by_side = width >= kCardWidth + kPetWidth + 10 && height >= kCardHeight;
        const bool stacked = height >= kCardHeight + kPetHeight + 10 && width >= kCardWidth;
        if (!side_by_side && !stacked) continue;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " at " +
                     std::to_string(scale));
        const auto c = default_corners(monitor);
        const Box card = box(c.card, kCardWidth, kCardHeight, scale);
        const Box pet = box(c.pet, kPetWidth, kPetHeight, scale);
        ASSERT_FALSE(overlap(card, pet));
        for (const Box& b : {card, pet}) {
          ASSERT_GE(b.left, 0);
          ASSERT_GE(b.top, 0);
          ASSERT_LE(b.right, monitor.width_px + 2);
          ASSERT_LE(b.bottom, monitor.height_px + 2);
        }
      }
    }
  }
}

}  // namespace
}  // namespace hm::desktop

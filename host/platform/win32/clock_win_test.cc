#include "platform/win32/clock_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace hm {
namespace {

TEST(WindowsClock, ReadsTheSystemTimeAndTurnsItIntoLocalFields) {
  WindowsClock clock;
  const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  EXPECT_LT(std::abs(clock.now_ms() - system), 5000);
  // 2024-02-29 12:00 UTC is that day in every time zone.
  const LocalTime leap = clock.local(1'709'208'000'000);
  EXPECT_EQ(leap.year, 2024);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
  EXPECT_EQ(leap.minute, 0);
}

}  // namespace
}  // namespace hm

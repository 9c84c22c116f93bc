#include "platform/linux/clock_linux.h"

#include <gtest/gtest.h>

#include <chrono>

namespace hm {
namespace {

using std::chrono::milliseconds;

TEST(ProcessAgeTest, ReadsTheStartTimeAfterTheProcessName) {
  // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
  // utime stime cutime cstime priority nice threads itrealvalue starttime vsize …
  const char* tail = " S 1 2 3 0 -1 4194560 10 0 0 0 5 6 0 0 20 0 12 0 4250 1000 ";
  struct Case {
    const char* name;
    std::string line;
    std::optional<milliseconds> age;
  } cases[] = {
      {"plain name", std::string("42 (hmdesktop)") + tail, milliseconds(500)},
      {"name with spaces and parentheses", std::string("42 (a) b (c))") + tail, milliseconds(500)},
      {"started after the boot reading",
       std::string("42 (x)") + " S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 "
                               "20 0 1 0 9000 1",
       milliseconds(0)},
      {"no closing parenthesis", "42 (hmdesktop S 1 2", std::nullopt},
      {"too few fields", "42 (x) S 1 2 3", std::nullopt},
      {"start time not a number",
       std::string("42 (x)") + " S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 "
                               "20 0 1 0 soon 1",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 4250 ticks at 100 a second: started 42.5 s after boot, which was 43 s ago.
    EXPECT_EQ(process_age(c.line, 100, milliseconds(43000)), c.age);
  }
}

TEST(ProcessAgeTest, ThisProcessStartedBeforeNow) {
  SystemClock clock;
  auto started = clock.process_start();
  EXPECT_LE(started, clock.monotonic());
  EXPECT_GT(started, clock.monotonic() - std::chrono::hours(24));
}

}  // namespace
}  // namespace hm

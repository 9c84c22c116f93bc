// The X11 idle monitor against Xvfb, with input from xdotool.
#include "platform/linux/idle_monitor_x11.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "x_session.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace hm {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

TEST(X11IdleMonitor, IdleTimeGrowsUntilInputAndTheScreensaverCountsAsLocked) {
  testing::XSession session;
  X11IdleMonitor monitor(session.display());
  ASSERT_TRUE(monitor.available());
  EXPECT_EQ(monitor.backend(), "x11-screensaver");

  // Without input the server's idle time grows.
  ASSERT_TRUE(wait_until([&] { return monitor.read().since_input >= 400ms; }, 10s));
  const IdleReading before = monitor.read();
  EXPECT_FALSE(before.locked);

  // A pointer move ends it.
  session.x({"xdotool", "mousemove", "100", "200"});
  ASSERT_TRUE(wait_until([&] { return monitor.read().since_input < before.since_input; }, 10s));
  EXPECT_LT(*monitor.read().since_input, 10s);

  // The screensaver on is the screen locked; reset, it is off again.
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(session.display().c_str()),
                                                      &XCloseDisplay);
  ASSERT_NE(display, nullptr);
  XForceScreenSaver(display.get(), ScreenSaverActive);
  XSync(display.get(), False);
  EXPECT_TRUE(monitor.read().locked);
  XForceScreenSaver(display.get(), ScreenSaverReset);
  XSync(display.get(), False);
  EXPECT_FALSE(monitor.read().locked);
}

TEST(X11IdleMonitor, WithoutADisplayKnowsNothing) {
  X11IdleMonitor monitor(":987654");
  EXPECT_FALSE(monitor.available());
  EXPECT_EQ(monitor.read(), IdleReading{});
  EXPECT_EQ(monitor.watch(1s, [](bool) {}), nullptr);
}

// The watch is told by the server: idle once the span has passed without input, active again at
// the next input, idle again after another quiet span.
TEST(X11IdleMonitor, WatchTellsWhenTheUserGoesIdleAndComesBack) {
  testing::XSession session;
  X11IdleMonitor monitor(session.display());
  session.x({"xdotool", "mousemove", "10", "10"});
  std::mutex mutex;
  std::vector<bool> told;
  auto changes = [&] {
    std::lock_guard lock(mutex);
    return told;
  };
  auto watch = monitor.watch(600ms, [&](bool idle) {
    std::lock_guard lock(mutex);
    told.push_back(idle);
  });
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(wait_until([&] { return changes().size() == 1; }, 10s));
  EXPECT_EQ(changes(), std::vector<bool>{true});
  EXPECT_GE(*monitor.read().since_input, 600ms);

  session.x({"xdotool", "mousemove", "40", "50"});
  ASSERT_TRUE(wait_until([&] { return changes().size() == 2; }, 10s));
  ASSERT_TRUE(wait_until([&] { return changes().size() == 3; }, 10s));
  EXPECT_EQ(changes(), (std::vector<bool>{true, false, true}));

  // Destroyed, it tells nothing more.
  watch.reset();
  session.x({"xdotool", "mousemove", "60", "70"});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(changes().size(), 3u);
}

// A watch that starts while the user is already idle says so at once.
TEST(X11IdleMonitor, WatchStartedWhileIdleTellsAtOnce) {
  testing::XSession session;
  X11IdleMonitor monitor(session.display());
  ASSERT_TRUE(wait_until([&] { return monitor.read().since_input >= 300ms; }, 10s));
  std::atomic<int> idle_told{0};
  auto watch = monitor.watch(100ms, [&](bool idle) {
    if (idle) ++idle_told;
  });
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(wait_until([&] { return idle_told.load() == 1; }, 2s));
}

}  // namespace
}  // namespace hm

// The X11 idle monitor against Xvfb, with input from xdotool.
#include "platform/linux/idle_monitor_x11.h"

#include <gtest/gtest.h>

#include <memory>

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
}

}  // namespace
}  // namespace hm

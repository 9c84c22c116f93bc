#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "desktop/desk_windows.h"
#include "platform/clock.h"
#include "shell/desktop/desktop_rules.h"

namespace hm::desktop {

// What the lifecycle asks of the window system. Every call is made on the main thread, and
// each one ignores its own errors.
class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  virtual bool exists(std::string_view label) = 0;
  // Nothing when the window system cannot tell.
  virtual std::optional<bool> visible(std::string_view label) = 0;
  virtual void close(std::string_view label) = 0;
  // Show, restore if minimised, give the keyboard focus.
  virtual void show_main() = 0;
};

// Runs `task` on the main thread once `delay` has passed.
using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

// The splash hand-over, the fail-safe and the desk windows named at start. Must be used on the
// main thread only.
class Lifecycle {
 public:
  Lifecycle(ShellWindows& windows, DeskWindows& desk, const Clock& clock,
            std::chrono::steady_clock::time_point startup, Scheduler scheduler, Logger log);

  // After the remaining splash time: close the splash, show main, then the pet and the card
  // whose on/off setting is on.
  void app_ready();
  // Six seconds from now: when main is not visible, close the splash and show main.
  void start_fail_safe();
  // Shows the windows named in HM_OPEN_WINDOWS.
  void open_named(std::string_view value);

  void show_main() { windows_.show_main(); }

 private:
  void hand_over();

  ShellWindows& windows_;
  DeskWindows& desk_;
  const Clock& clock_;
  std::chrono::steady_clock::time_point startup_;
  Scheduler scheduler_;
  Logger log_;
};

}  // namespace hm::desktop

#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "shell/desktop/desktop_rules.h"
#include "storage/placement_files.h"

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
  // Moves the window's top-left corner (logical pixels) and maps it without taking the focus,
  // above every window or below them.
  virtual void place_and_show(std::string_view label, storage::Corner corner, bool on_top) = 0;
  virtual void hide(std::string_view label) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
};

// Runs `task` on the main thread once `delay` has passed.
using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;
using Logger = std::function<void(std::string_view message)>;

enum class DeskWindow { kPet, kCard };

// The splash hand-over, the fail-safe and the show and hide of the desk windows. Must be used
// on the main thread only.
class Lifecycle {
 public:
  Lifecycle(ShellWindows& windows, const storage::PlacementFiles& placement, const Clock& clock,
            std::chrono::steady_clock::time_point startup, Scheduler scheduler, Logger log);

  // After the remaining splash time: close the splash, show main, then the pet and the card
  // whose on/off setting is on.
  void app_ready();
  // Six seconds from now: when main is not visible, close the splash and show main.
  void start_fail_safe();
  // Shows the windows named in HM_OPEN_WINDOWS.
  void open_named(std::string_view value);

  void show_main() { windows_.show_main(); }
  // Switches the window's setting on, then shows it at its recorded or default corner.
  void show_desk(DeskWindow which);
  // Switches the window's setting off, then hides it.
  void hide_desk(DeskWindow which);
  // Records the new corner (physical pixels) of "pet" or "deskcard"; other labels are ignored.
  void window_moved(std::string_view label, storage::Corner corner);

 private:
  void hand_over();

  ShellWindows& windows_;
  const storage::PlacementFiles& placement_;
  const Clock& clock_;
  std::chrono::steady_clock::time_point startup_;
  Scheduler scheduler_;
  Logger log_;
};

}  // namespace hm::desktop

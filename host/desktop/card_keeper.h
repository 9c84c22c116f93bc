#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "desktop/desk_placement.h"
#include "desktop/desk_windows.h"
#include "desktop/drag_state.h"
#include "platform/clock.h"
#include "platform/window_system.h"

namespace hm::desktop {

inline constexpr int kKeeperPasses = 4000;

// Keeps the desk card at the bottom of the stack for about 67 minutes after start and records
// where the pet and the card stand.
class CardKeeper {
 public:
  CardKeeper(WindowSystem& windows, const DeskPlacement& placement, const Clock& clock,
             const DragState& drag, Logger log);

  // The whole run on the calling thread: after 600 ms places the card at its recorded corner
  // (else its start-up default) and hides it when it is switched off; then 4000 one-second
  // passes. Every fifth pass, unless a drag is in progress or the quiet-until time has not
  // passed, sends the card to the bottom when a visible, titled, unminimised window above it
  // covers its centre (never while the card has the focus). Every pass records the corner of
  // each desk window that is shown. Returns early once stop() was called.
  //
  // Where the window system tells of the desktop's changes (WindowSystem::watch_changes), the
  // keeper sleeps until one comes instead of passing every second, for the same 4000 seconds: a
  // change makes a pass a second later (a burst of them, a drag, one pass a second), and the
  // stack check follows at the first pass, then at most every five seconds, later while a drag
  // or its quiet time lasts. Nothing can cover the card without a change, so nothing is missed.
  void run();
  void stop();

 private:
  void run_on_changes(DesktopChanges& changes);
  void place_at_start();
  void push_down_if_covered(std::optional<WindowId> foreground);
  void record(std::string_view title, std::string_view label);

  WindowSystem& windows_;
  const DeskPlacement& placement_;
  const Clock& clock_;
  const DragState& drag_;
  Logger log_;
  std::atomic<bool> stopping_{false};
  std::mutex changes_mutex_;
  DesktopChanges* changes_ = nullptr;  // guarded by changes_mutex_; set while run_on_changes runs
};

// Runs a CardKeeper on a thread of its own; the destructor stops it and waits for it (at most
// one pass).
class CardKeeperThread {
 public:
  CardKeeperThread(WindowSystem& windows, const DeskPlacement& placement, const Clock& clock,
                   const DragState& drag, Logger log);
  ~CardKeeperThread();
  CardKeeperThread(const CardKeeperThread&) = delete;
  CardKeeperThread& operator=(const CardKeeperThread&) = delete;

 private:
  CardKeeper keeper_;
  std::thread thread_;
};

}  // namespace hm::desktop

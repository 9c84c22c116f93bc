#include "shell/desktop/lifecycle.h"

#include <utility>

namespace hm::desktop {

Lifecycle::Lifecycle(ShellWindows& windows, DeskWindows& desk, const Clock& clock,
                     std::chrono::steady_clock::time_point startup, Scheduler scheduler, Logger log)
    : windows_(windows),
      desk_(desk),
      clock_(clock),
      startup_(startup),
      scheduler_(std::move(scheduler)),
      log_(std::move(log)) {}

void Lifecycle::app_ready() {
  scheduler_(remaining_splash_time(startup_, clock_.monotonic()), [this] { hand_over(); });
}

void Lifecycle::hand_over() {
  if (windows_.exists("splash")) windows_.close("splash");
  windows_.show_main();
  if (desk_.switched_on(DeskWindow::kPet)) {
    desk_.show(DeskWindow::kPet);
    log_("pet opened");
  }
  if (desk_.switched_on(DeskWindow::kCard)) {
    desk_.show(DeskWindow::kCard);
    log_("card opened");
  }
}

void Lifecycle::start_fail_safe() {
  scheduler_(std::chrono::seconds(6), [this] {
    if (!windows_.exists("main")) return;
    if (windows_.visible("main").value_or(false)) return;
    if (windows_.exists("splash")) windows_.close("splash");
    windows_.show_main();
  });
}

void Lifecycle::open_named(std::string_view value) {
  for (const auto& name : parse_open_windows(value)) {
    desk_.show(name == "pet" ? DeskWindow::kPet : DeskWindow::kCard);
  }
}

}  // namespace hm::desktop

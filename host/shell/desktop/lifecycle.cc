#include "shell/desktop/lifecycle.h"

#include <cmath>
#include <utility>

namespace hm::desktop {
namespace {

struct DeskNames {
  const char* setting;  // on/off name in "windows.cfg"
  const char* label;    // window label, also the key in "windows.json"
  CornerRow row;
  bool on_top;
  const char* not_found;
  const char* shown;
};

DeskNames names_of(DeskWindow which) {
  if (which == DeskWindow::kPet) {
    return {"pet", "pet", CornerRow::kPetShown, true, "pet hwnd not found", "pet shown (native)"};
  }
  return {"card",
          "deskcard",
          CornerRow::kCardShown,
          false,
          "card hwnd not found",
          "card shown (native)"};
}

}  // namespace

Lifecycle::Lifecycle(ShellWindows& windows, const storage::PlacementFiles& placement,
                     const Clock& clock, std::chrono::steady_clock::time_point startup,
                     Scheduler scheduler, Logger log)
    : windows_(windows),
      placement_(placement),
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
  if (placement_.read_on_off("pet")) {
    show_desk(DeskWindow::kPet);
    log_("pet opened");
  }
  if (placement_.read_on_off("card")) {
    show_desk(DeskWindow::kCard);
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
    show_desk(name == "pet" ? DeskWindow::kPet : DeskWindow::kCard);
  }
}

void Lifecycle::show_desk(DeskWindow which) {
  auto names = names_of(which);
  placement_.set_on_off(names.setting, true);
  if (!windows_.exists(names.label)) {
    log_(names.not_found);
    return;
  }
  auto monitor = windows_.primary_monitor();
  storage::Corner corner = default_corner(monitor, names.row);
  if (auto recorded = placement_.read_position(names.label)) {
    // Recorded corners are physical pixels; the window system places in logical ones.
    double scale = monitor && monitor->scale > 0 ? monitor->scale : 1.0;
    corner = {static_cast<std::int32_t>(std::lround(recorded->x / scale)),
              static_cast<std::int32_t>(std::lround(recorded->y / scale))};
  }
  windows_.place_and_show(names.label, corner, names.on_top);
  log_(names.shown);
}

void Lifecycle::hide_desk(DeskWindow which) {
  auto names = names_of(which);
  placement_.set_on_off(names.setting, false);
  if (windows_.exists(names.label)) windows_.hide(names.label);
}

void Lifecycle::window_moved(std::string_view label, storage::Corner corner) {
  if (label != "pet" && label != "deskcard") return;
  placement_.record_position(std::string(label), corner);
}

}  // namespace hm::desktop

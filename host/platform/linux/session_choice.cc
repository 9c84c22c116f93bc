#include "platform/linux/session_choice.h"

namespace hm {

ProbeChoice choose_probe(const SessionOffers& offers) {
  if (!offers.wayland) return ProbeChoice::kX11;
  if (offers.wlr_foreign_toplevel) return ProbeChoice::kWlrForeignToplevel;
  if (offers.kwin) return ProbeChoice::kKWinScript;
  if (offers.gnome_shell) return ProbeChoice::kGnomeShellExtension;
  return ProbeChoice::kXWaylandOnly;
}

IdleChoice choose_idle(const SessionOffers& offers) {
  if (offers.wayland) {
    if (offers.mutter_idle_monitor) return IdleChoice::kMutter;
    if (offers.ext_idle_notify) return IdleChoice::kExtIdleNotify;
    return IdleChoice::kScreenSaverOnly;
  }
  if (offers.x11_screensaver) return IdleChoice::kX11ScreenSaver;
  if (offers.mutter_idle_monitor) return IdleChoice::kMutter;
  return IdleChoice::kScreenSaverOnly;
}

}  // namespace hm

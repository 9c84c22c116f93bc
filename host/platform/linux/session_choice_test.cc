#include "platform/linux/session_choice.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(SessionChoice, EachSessionGetsTheBackEndsItOffers) {
  struct Case {
    const char* name;
    SessionOffers offers;
    ProbeChoice probe;
    IdleChoice idle;
  };
  SessionOffers x11;
  x11.x11_screensaver = true;
  SessionOffers bare_x11;
  SessionOffers gnome_wayland;
  gnome_wayland.wayland = gnome_wayland.gnome_shell = gnome_wayland.mutter_idle_monitor = true;
  SessionOffers gnome_x11 = gnome_wayland;
  gnome_x11.wayland = false;
  gnome_x11.x11_screensaver = true;
  SessionOffers kde;
  kde.wayland = kde.kwin = kde.ext_idle_notify = true;
  SessionOffers sway;
  sway.wayland = sway.wlr_foreign_toplevel = sway.ext_idle_notify = true;
  SessionOffers old_sway;
  old_sway.wayland = old_sway.wlr_foreign_toplevel = true;
  SessionOffers weston;
  weston.wayland = true;
  weston.x11_screensaver = true;  // XWayland's: it counts only XWayland's input

  const Case cases[] = {
      {"X11", x11, ProbeChoice::kX11, IdleChoice::kX11ScreenSaver},
      {"X11 without the extension", bare_x11, ProbeChoice::kX11, IdleChoice::kScreenSaverOnly},
      {"GNOME on Wayland", gnome_wayland, ProbeChoice::kGnomeShellExtension, IdleChoice::kMutter},
      {"GNOME on Xorg", gnome_x11, ProbeChoice::kX11, IdleChoice::kX11ScreenSaver},
      {"KDE Plasma on Wayland", kde, ProbeChoice::kKWinScript, IdleChoice::kExtIdleNotify},
      {"sway 1.8", sway, ProbeChoice::kWlrForeignToplevel, IdleChoice::kExtIdleNotify},
      {"sway 1.7", old_sway, ProbeChoice::kWlrForeignToplevel, IdleChoice::kScreenSaverOnly},
      {"weston", weston, ProbeChoice::kXWaylandOnly, IdleChoice::kScreenSaverOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_probe(c.offers), c.probe);
    EXPECT_EQ(choose_idle(c.offers), c.idle);
  }
}

}  // namespace
}  // namespace hm

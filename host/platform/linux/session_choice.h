#pragma once

#include <string>

namespace hm {

// What a Linux desktop session offers the host, looked at once at the first sample.
struct SessionOffers {
  bool wayland = false;               // a compositor answers on WAYLAND_DISPLAY
  bool wlr_foreign_toplevel = false;  // it offers zwlr_foreign_toplevel_manager_v1
  bool ext_idle_notify = false;       // it offers ext_idle_notifier_v1 (and a seat)
  bool kwin = false;                  // org.kde.KWin is on the session bus
  bool gnome_shell = false;           // org.gnome.Shell is on the session bus
  bool mutter_idle_monitor = false;   // org.gnome.Mutter.IdleMonitor is on the session bus
  bool x11_screensaver = false;       // DISPLAY's server has the MIT-SCREEN-SAVER extension

  // Looks: environment, one Wayland round trip, a few calls on the session bus, the X display.
  static SessionOffers detect();
};

enum class ProbeChoice {
  kX11,                  // an X11 session: _NET_ACTIVE_WINDOW
  kWlrForeignToplevel,   // wlroots compositors
  kKWinScript,           // KDE Plasma
  kGnomeShellExtension,  // GNOME Shell, through the extension (XWayland meanwhile)
  kXWaylandOnly,         // another compositor: only XWayland's windows can be seen
};

enum class IdleChoice {
  kX11ScreenSaver,   // XScreenSaverQueryInfo
  kMutter,           // org.gnome.Mutter.IdleMonitor
  kExtIdleNotify,    // ext-idle-notify-v1
  kScreenSaverOnly,  // only the screensaver's active state (the lock)
};

// The foreground probe for a session: on Wayland what the compositor offers (the X11 probe
// sees only XWayland's windows there), else the X11 probe.
ProbeChoice choose_probe(const SessionOffers& offers);
// The source of time without input: on Wayland, GNOME's own monitor or ext-idle-notify
// (XWayland's idle time counts only input to XWayland windows), else the X server's. The lock
// always comes from the screensaver beside it.
IdleChoice choose_idle(const SessionOffers& offers);

}  // namespace hm

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/window_system.h"

namespace hm {

// The window system of an X11 session with an EWMH window manager, through a display connection
// of its own (opened at the first call and again after it was lost; without a display every
// query answers nothing). Window ids are client window ids.
//   find_own_window  _NET_CLIENT_LIST and the root's children (hidden windows are unmanaged),
//                    matched by _NET_WM_PID and _NET_WM_NAME / WM_NAME
//   rect, visible    the window's geometry on the root; map state IsViewable
//   minimised        _NET_WM_STATE_HIDDEN or the ICCCM iconic state
//   foreground       _NET_ACTIVE_WINDOW
//   stacking         _NET_CLIENT_LIST_STACKING, reversed
//   cursor, button   XQueryPointer
//   primary monitor  the RandR primary output (else the first lit one, else the screen); the
//                    scale is the toolkit's, else GDK_SCALE (a whole number, as GTK reads it),
//                    else 1
//   place, show,     through `toolkit` when one is given; else Xlib itself: _NET_WM_STATE_ABOVE /
//   hide             _BELOW with a raise or a lower, a move, a map with _NET_WM_USER_TIME 0 (so
//                    the window manager gives no focus), a withdraw
// One lock is held around each call, so concurrent calls never share a look at the desktop.
class X11WindowSystem final : public WindowSystem {
 public:
  // An empty `display_name` means the DISPLAY environment variable. `toolkit` may be null and
  // must outlive this object.
  explicit X11WindowSystem(ToolkitWindows* toolkit = nullptr, std::string display_name = {});
  ~X11WindowSystem() override;
  X11WindowSystem(const X11WindowSystem&) = delete;
  X11WindowSystem& operator=(const X11WindowSystem&) = delete;

  std::optional<WindowId> find_own_window(std::string_view title) override;
  std::optional<Rect> rect(WindowId window) override;
  std::string title(WindowId window) override;
  bool visible(WindowId window) override;
  bool minimised(WindowId window) override;
  std::optional<WindowId> foreground() override;
  std::vector<WindowId> stacking_from_top() override;
  std::optional<Point> cursor() override;
  bool left_button_down() override;
  std::optional<MonitorInfo> primary_monitor() override;
  void place(WindowId window, Layer layer, std::optional<Point> top_left) override;
  void show_without_focus(WindowId window) override;
  void hide(WindowId window) override;
  // desktop_changes_x11.h, on a connection of the watch's own.
  std::unique_ptr<DesktopChanges> watch_changes() override;

 private:
  struct Session;
  Session* session();  // callers hold mutex_; null without a display

  ToolkitWindows* toolkit_;
  std::string display_name_;
  std::mutex mutex_;
  std::unique_ptr<Session> session_;
};

}  // namespace hm

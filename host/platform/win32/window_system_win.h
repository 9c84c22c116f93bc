#pragma once

#include <cstdint>
#include <functional>

#include "platform/window_system.h"

namespace hm {

// The desktop's top-level windows through Win32. Window ids are HWND values.
//   find_own_window  EnumWindows; the window's process (GetWindowThreadProcessId) must be one of
//                    this program's, its title (GetWindowTextW, 256 units) exactly the one asked
//   rect, title      GetWindowRect, GetWindowTextW
//   visible, minimised, foreground   IsWindowVisible, IsIconic, GetForegroundWindow
//   stacking         EnumWindows, which lists them from the top of the stack down
//   cursor, button   GetCursorPos, the high bit of GetAsyncKeyState(VK_LBUTTON)
//   primary monitor  MonitorFromPoint(MONITOR_DEFAULTTOPRIMARY), its rcMonitor and its effective
//                    DPI / 96 (the process is per-monitor DPI aware, so both are physical)
//   place            SetWindowPos with HWND_TOPMOST or HWND_BOTTOM, SWP_NOSIZE | SWP_NOACTIVATE,
//                    and SWP_NOMOVE when no corner is given
//   show, hide       ShowWindow with SW_SHOWNOACTIVATE, SW_HIDE
// Win32 answers these from any thread; no state is kept between calls.
class Win32WindowSystem final : public WindowSystem {
 public:
  // Tells whether a process id is this program's. By default only this process is; a program
  // whose windows are shown by another process (a browser it started) names that one too.
  using OwnProcess = std::function<bool(std::uint32_t pid)>;

  explicit Win32WindowSystem(OwnProcess own = {});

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

 private:
  OwnProcess own_;
};

}  // namespace hm

#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace hm::fake {

// The rectangle of a window at (left, top) of the given size.
inline Rect sized(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

struct FakeWindow {
  std::string title;
  Rect rect;
  bool own = true;  // a window of this process
  bool visible = true;
  bool minimised = false;
  bool topmost = false;
};

// An in-memory desktop: windows in a stack (topmost ones above the rest, as on Windows), a
// pointer, a foreground window and a primary monitor. Every call of the WindowSystem side is
// recorded. Thread-safe.
class FakeDesktop final : public WindowSystem {
 public:
  struct Call {
    enum class Kind { kPlace, kShow, kHide };
    Kind kind;
    WindowId window;
    Layer layer = Layer::kTopmost;  // kPlace only
    std::optional<Point> top_left;  // kPlace only
  };

  // Adds a window at the top of its band (topmost or not); answers its id.
  WindowId add(FakeWindow window);
  void remove(WindowId window);
  // Changes a window as the user or another program would; nothing is recorded.
  void change(WindowId window, const std::function<void(FakeWindow&)>& edit);
  // Brings the window to the top of its band, as activating it would.
  void raise(WindowId window);
  FakeWindow window(WindowId window) const;
  // Top of the stack first.
  std::vector<WindowId> order() const;

  void set_foreground(std::optional<WindowId> window);
  void set_pointer(std::optional<Point> position, bool left_down);
  void set_monitor(std::optional<MonitorInfo> monitor);
  // Makes rect() answer nothing for every window.
  void set_rect_fails(bool fails);

  // With a script set, watch_changes() hands out a watch whose wait(timeout) answers the
  // script's answer (which moves the test's clock on as the wait would take); without one it
  // hands out nothing.
  std::function<bool(std::chrono::milliseconds timeout)> changes_script;  // set before sharing
  std::unique_ptr<DesktopChanges> watch_changes() override;

  std::vector<Call> calls() const;
  void clear_calls();
  // Counts the enumerations, to show that concurrent lookups each made their own.
  int lookups() const;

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
  void restack(WindowId window, bool to_top);  // callers hold mutex_

  mutable std::mutex mutex_;
  std::map<WindowId, FakeWindow> windows_;
  std::vector<WindowId> stack_;  // top first
  WindowId next_id_ = 0x1000;
  std::optional<WindowId> foreground_;
  std::optional<Point> pointer_;
  bool left_down_ = false;
  std::optional<MonitorInfo> monitor_ = MonitorInfo{1920, 1080, 1.0};
  bool rect_fails_ = false;
  std::vector<Call> calls_;
  int lookups_ = 0;
};

}  // namespace hm::fake

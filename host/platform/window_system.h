#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// Screen coordinates are physical pixels of the whole desktop; they may be negative on monitors
// left of or above the primary one.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// A window's outer rectangle: left and top inside, right and bottom just outside.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const Rect&) const = default;

  bool empty() const { return right <= left || bottom <= top; }
  // Integer halves, rounded towards zero, as the desk windows' rules want them.
  Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // True when `p` lies inside, not on an edge.
  bool contains_strictly(Point p) const {
    return left < p.x && p.x < right && top < p.y && p.y < bottom;
  }
};

// The primary monitor's full size in physical pixels and its scale factor (1, 1.5, 2 …).
struct MonitorInfo {
  int width_px = 0;
  int height_px = 0;
  double scale = 1.0;
};

// Told by the window system when the desktop's windows changed: the stacking, the window in front,
// a window shown, hidden, moved or resized. Made by WindowSystem::watch_changes for one thread.
class DesktopChanges {
 public:
  virtual ~DesktopChanges() = default;
  // Waits until something changed since the last call returned (true), `timeout` passed or
  // stop() was called (false). Between changes the caller sleeps: no wake-up without one.
  virtual bool wait(std::chrono::milliseconds timeout) = 0;
  // Ends a wait that is running and makes every later one answer false at once. Any thread.
  virtual void stop() = 0;
};

// A top-level window of the desktop: an opaque number from the back end, never 0.
using WindowId = std::uint64_t;

// Where a window goes in the stack: above every ordinary window, or below them.
enum class Layer { kTopmost, kBottom };

// The desktop's top-level windows as the desk windows need them. Every call may come from any
// thread, also at the same moment; each answers from its own look at the desktop and keeps no
// state between calls. A window that vanished in the meantime makes a query answer nothing
// (or false) and an action do nothing.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The first top-level window of this process whose title is exactly `title`, visible or not.
  virtual std::optional<WindowId> find_own_window(std::string_view title) = 0;
  virtual std::optional<Rect> rect(WindowId window) = 0;
  virtual std::string title(WindowId window) = 0;
  virtual bool visible(WindowId window) = 0;
  virtual bool minimised(WindowId window) = 0;
  // The window with the keyboard focus; nothing when no window has it.
  virtual std::optional<WindowId> foreground() = 0;
  // The top-level windows from the top of the stack down.
  virtual std::vector<WindowId> stacking_from_top() = 0;

  virtual std::optional<Point> cursor() = 0;
  virtual bool left_button_down() = 0;
  // Nothing when no primary monitor can be found.
  virtual std::optional<MonitorInfo> primary_monitor() = 0;

  // Puts the window into `layer` and, when `top_left` is given, moves its corner there. Its
  // size stays; it never takes the focus.
  virtual void place(WindowId window, Layer layer, std::optional<Point> top_left) = 0;
  // Shows the window without giving it the focus.
  virtual void show_without_focus(WindowId window) = 0;
  virtual void hide(WindowId window) = 0;

  // A watch of the desktop's changes on a connection of its own; nothing where the window system
  // does not tell (the caller then looks at the desktop at its own pace).
  virtual std::unique_ptr<DesktopChanges> watch_changes() { return nullptr; }
};

// The GUI toolkit that owns this program's windows, for back ends whose toolkit must move, stack,
// show and hide them itself (GTK on X11 draws only the windows it mapped); others need none. Each
// call hands the work to the toolkit's thread and returns at once; the calls keep their order.
// Coordinates are physical pixels.
class ToolkitWindows {
 public:
  virtual ~ToolkitWindows() = default;
  virtual void place(WindowId window, Layer layer, std::optional<Point> top_left) = 0;
  virtual void show_without_focus(WindowId window) = 0;
  virtual void hide(WindowId window) = 0;
  // The scale the toolkit draws the windows at, when it knows it. Callable from any thread.
  virtual std::optional<double> scale() const = 0;
};

}  // namespace hm

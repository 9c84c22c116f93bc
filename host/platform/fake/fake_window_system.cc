#include "platform/fake/fake_window_system.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace hm::fake {

WindowId FakeDesktop::add(FakeWindow window) {
  std::lock_guard lock(mutex_);
  const WindowId id = next_id_++;
  windows_[id] = std::move(window);
  stack_.push_back(id);
  restack(id, true);
  return id;
}

void FakeDesktop::remove(WindowId window) {
  std::lock_guard lock(mutex_);
  windows_.erase(window);
  std::erase(stack_, window);
  if (foreground_ == window) foreground_.reset();
}

void FakeDesktop::change(WindowId window, const std::function<void(FakeWindow&)>& edit) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) edit(it->second);
}

void FakeDesktop::raise(WindowId window) {
  std::lock_guard lock(mutex_);
  if (windows_.count(window)) restack(window, true);
}

FakeWindow FakeDesktop::window(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() ? it->second : FakeWindow{};
}

std::vector<WindowId> FakeDesktop::order() const {
  std::lock_guard lock(mutex_);
  return stack_;
}

void FakeDesktop::set_foreground(std::optional<WindowId> window) {
  std::lock_guard lock(mutex_);
  foreground_ = window;
}

void FakeDesktop::set_pointer(std::optional<Point> position, bool left_down) {
  std::lock_guard lock(mutex_);
  pointer_ = position;
  left_down_ = left_down;
}

void FakeDesktop::set_monitor(std::optional<MonitorInfo> monitor) {
  std::lock_guard lock(mutex_);
  monitor_ = monitor;
}

void FakeDesktop::set_rect_fails(bool fails) {
  std::lock_guard lock(mutex_);
  rect_fails_ = fails;
}

std::vector<FakeDesktop::Call> FakeDesktop::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeDesktop::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

namespace {

class ScriptedChanges final : public DesktopChanges {
 public:
  explicit ScriptedChanges(std::function<bool(std::chrono::milliseconds)> script)
      : script_(std::move(script)) {}
  bool wait(std::chrono::milliseconds timeout) override {
    if (stopped_.load()) return false;
    return script_(timeout) && !stopped_.load();
  }
  void stop() override { stopped_.store(true); }

 private:
  std::function<bool(std::chrono::milliseconds)> script_;
  std::atomic<bool> stopped_{false};
};

}  // namespace

std::unique_ptr<DesktopChanges> FakeDesktop::watch_changes() {
  if (!changes_script) return nullptr;
  return std::make_unique<ScriptedChanges>(changes_script);
}

int FakeDesktop::lookups() const {
  std::lock_guard lock(mutex_);
  return lookups_;
}

std::optional<WindowId> FakeDesktop::find_own_window(std::string_view title) {
  std::lock_guard lock(mutex_);
  ++lookups_;
  for (WindowId id : stack_) {
    const auto& w = windows_.at(id);
    if (w.own && w.title == title) return id;
  }
  return std::nullopt;
}

std::optional<Rect> FakeDesktop::rect(WindowId window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (rect_fails_ || it == windows_.end()) return std::nullopt;
  return it->second.rect;
}

std::string FakeDesktop::title(WindowId window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() ? it->second.title : std::string();
}

bool FakeDesktop::visible(WindowId window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.visible;
}

bool FakeDesktop::minimised(WindowId window) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.minimised;
}

std::optional<WindowId> FakeDesktop::foreground() {
  std::lock_guard lock(mutex_);
  return foreground_;
}

std::vector<WindowId> FakeDesktop::stacking_from_top() {
  std::lock_guard lock(mutex_);
  ++lookups_;
  return stack_;
}

std::optional<Point> FakeDesktop::cursor() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

bool FakeDesktop::left_button_down() {
  std::lock_guard lock(mutex_);
  return left_down_;
}

std::optional<MonitorInfo> FakeDesktop::primary_monitor() {
  std::lock_guard lock(mutex_);
  return monitor_;
}

void FakeDesktop::place(WindowId window, Layer layer, std::optional<Point> top_left) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Call::Kind::kPlace, window, layer, top_left});
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  FakeWindow& w = it->second;
  if (top_left) {
    w.rect = {top_left->x, top_left->y, top_left->x + (w.rect.right - w.rect.left),
              top_left->y + (w.rect.bottom - w.rect.top)};
  }
  // As SetWindowPos: topmost goes to the top of everything, bottom below everything.
  w.topmost = layer == Layer::kTopmost;
  restack(window, layer == Layer::kTopmost);
}

void FakeDesktop::show_without_focus(WindowId window) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Call::Kind::kShow, window, Layer::kTopmost, std::nullopt});
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.visible = true;
}

void FakeDesktop::hide(WindowId window) {
  std::lock_guard lock(mutex_);
  calls_.push_back({Call::Kind::kHide, window, Layer::kTopmost, std::nullopt});
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.visible = false;
}

void FakeDesktop::restack(WindowId window, bool to_top) {
  std::erase(stack_, window);
  const bool topmost = windows_.at(window).topmost;
  if (!to_top) {
    stack_.push_back(window);
    return;
  }
  // The top of the window's band: topmost windows above every other.
  auto at = topmost ? stack_.begin() : std::find_if(stack_.begin(), stack_.end(), [&](WindowId id) {
    return !windows_.at(id).topmost;
  });
  stack_.insert(at, window);
}

}  // namespace hm::fake

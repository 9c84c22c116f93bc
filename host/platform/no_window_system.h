#pragma once

#include "platform/window_system.h"

namespace hm {

// The desktop of a host without windows of its own (serve mode): nothing is found, every query
// answers nothing and every action does nothing.
class NoWindowSystem final : public WindowSystem {
 public:
  std::optional<WindowId> find_own_window(std::string_view) override { return std::nullopt; }
  std::optional<Rect> rect(WindowId) override { return std::nullopt; }
  std::string title(WindowId) override { return {}; }
  bool visible(WindowId) override { return false; }
  bool minimised(WindowId) override { return false; }
  std::optional<WindowId> foreground() override { return std::nullopt; }
  std::vector<WindowId> stacking_from_top() override { return {}; }
  std::optional<Point> cursor() override { return std::nullopt; }
  bool left_button_down() override { return false; }
  std::optional<MonitorInfo> primary_monitor() override { return std::nullopt; }
  void place(WindowId, Layer, std::optional<Point>) override {}
  void show_without_focus(WindowId) override {}
  void hide(WindowId) override {}
};

}  // namespace hm

#pragma once

#include <functional>
#include <string_view>

namespace hm {

// The tray's menu items, in their order: identifier and text.
struct TrayItem {
  std::string_view id;
  std::string_view text;
};
inline constexpr TrayItem kTrayItems[] = {
    {"show", "显示主界面"},
    {"card", "打开桌面卡片"},
    {"pet", "叫出桌面桌宠"},
    {"quit", "退出禾苗助手"},
};
inline constexpr const char* kTrayId = "hm-tray";
inline constexpr const char* kTrayTooltip = "禾苗桌面助手 · 点我回来";

// What the tray does for the user.
struct TrayActions {
  std::function<void(std::string_view item_id)> choose;  // a menu item was chosen
  std::function<void()> show_main;                       // left button released on the icon
};

}  // namespace hm

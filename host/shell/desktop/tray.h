#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/result.h"

namespace hm::desktop {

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

struct TrayActions {
  std::function<void(std::string_view item_id)> choose;  // a menu item was chosen
  std::function<void()> show_main;                       // left button released on the icon
};

// The tray icon and its menu: a StatusNotifier item when a watcher owns its name on the session
// bus, else a GtkStatusIcon. Main thread only.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual std::string_view kind() const = 0;  // "status-notifier" or "status-icon"

  // `icon` may be null (the icon is then left unset); `icon_dir`/`icon_name` name the same icon
  // as a file for the StatusNotifier host, which loads icons by name.
  static Result<std::unique_ptr<Tray>> create(TrayActions actions, GdkPixbuf* icon,
                                              const std::optional<std::filesystem::path>& icon_dir,
                                              const char* icon_name);
};

}  // namespace hm::desktop

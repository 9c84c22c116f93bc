#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "shell/tray_items.h"

namespace hm::desktop {

// The tray icon and its menu: a StatusNotifier item when a watcher owns its name on the session
// bus, else a GtkStatusIcon. Main thread only.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual std::string_view kind() const = 0;  // "status-notifier" or "status-icon"
  // True while a tray host shows the icon: for a StatusNotifier item, a watcher that has a host
  // registered on the session bus; for a GtkStatusIcon, an XEmbed system tray that embedded it.
  // Asked when it matters (a close request), so a panel started later counts from then on.
  virtual bool shown() const = 0;

  // `icon` may be null (the icon is then left unset); `icon_dir`/`icon_name` name the same icon
  // as a file for the StatusNotifier host, which loads icons by name.
  static Result<std::unique_ptr<Tray>> create(TrayActions actions, GdkPixbuf* icon,
                                              const std::optional<std::filesystem::path>& icon_dir,
                                              const char* icon_name);
};

}  // namespace hm::desktop

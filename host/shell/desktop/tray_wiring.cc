// The tray icon and its menu's choices, and the window icon they share.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/atomic_file.h"
#include "platform/system_paths.h"
#include "shell/desktop/desktop_shell.h"

namespace hm::desktop {

// The application icon: its SVG text (for the tray's icon file) and the window icon rendered
// from it at build time as a 128 px PNG.
extern const char kIconSvg[];
extern const unsigned char kIconPng[];
extern const std::size_t kIconPngSize;

GdkPixbuf* load_window_icon() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, kIconPng, kIconPngSize, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

// The StatusNotifier host loads the icon by name from a folder, so the icon is kept as a file
// in the per-user folder.
std::optional<std::filesystem::path> DesktopShell::write_icon_file() {
  auto folder = app_.platform().paths.per_user_folder();
  if (!folder) return std::nullopt;
  auto dir = *folder / "icons";
  auto file = dir / (std::string(kAppId) + ".svg");
  if (read_whole_file(file) == std::optional<std::string>(kIconSvg)) return dir;
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  if (!write_file_atomically(file, kIconSvg)) return std::nullopt;
  return dir;
}

bool DesktopShell::build_tray() {
  TrayActions actions{
      .choose = [this](std::string_view id) { tray_choice(id); },
      .show_main = [this] { show_main(); },
  };
  auto tray = Tray::create(std::move(actions), icon_.get(), write_icon_file(), kAppId);
  if (!tray) {
    std::fprintf(stderr, "hmdesktop: %s\n", tray.error().c_str());
    return false;
  }
  tray_ = std::move(tray).value();
  return true;
}

void DesktopShell::tray_choice(std::string_view id) {
  if (id == "show") {
    show_main();
  } else if (id == "card") {
    show_main();
    app_.events().broadcast("open-desk-card", nullptr);
  } else if (id == "pet") {
    desk_host_.desk().show(DeskWindow::kPet);
  } else if (id == "quit") {
    quit();
  }
}

}  // namespace hm::desktop

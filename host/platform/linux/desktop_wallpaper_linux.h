#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/desktop_wallpaper.h"
#include "platform/process_launcher.h"

namespace hm {

// The desktop wallpaper of a Linux session.
// Where the GNOME background settings exist (GNOME, Budgie, Unity and others that read
// org.gnome.desktop.background), through `gsettings`, run with argument vectors:
//   store  picture-options "zoom" (fill the screen, cropping)
//   show   picture-uri and picture-uri-dark set to the picture's file URI, then picture-uri read
//          back: true only when it holds the new URI (gsettings itself answers 0 even when the
//          settings daemon dropped the change).
// Without those settings (a plain window manager), show paints the picture on the X root window
// instead (`paint_root`), and store does nothing.
class LinuxDesktopWallpaper final : public DesktopWallpaper {
 public:
  using RootPainter = std::function<bool(const std::filesystem::path& picture)>;

  LinuxDesktopWallpaper(ProcessLauncher& launcher, RootPainter paint_root);

  void store(const std::filesystem::path& picture) override;
  bool show(const std::filesystem::path& picture) override;

 private:
  bool has_gnome_settings();
  std::optional<ProcessOutcome> gsettings(std::vector<std::string> args);

  ProcessLauncher& launcher_;
  RootPainter paint_root_;
  std::once_flag checked_;
  bool gnome_ = false;
};

// "file://" + the absolute path with every byte outside the unreserved characters and "/"
// percent-encoded, so the URI is plain ASCII and quotes safely.
std::string file_uri(const std::filesystem::path& absolute);

}  // namespace hm

// The one place that chooses the native back end.
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/clock_linux.h"
#include "platform/linux/desktop_wallpaper_linux.h"
#include "platform/linux/foreground_probe_x11.h"
#include "platform/linux/process_launcher_posix.h"
#include "platform/linux/root_background_x11.h"
#include "platform/linux/single_instance_linux.h"
#include "platform/linux/system_paths_linux.h"
#include "platform/linux/window_system_x11.h"
#include "platform/platform.h"

namespace hm {

NativePlatform::NativePlatform()
    : clock_(std::make_unique<SystemClock>()),
      paths_(std::make_unique<LinuxSystemPaths>()),
      launcher_(std::make_unique<PosixProcessLauncher>()),
      platform_(std::make_unique<Platform>(Platform{*clock_, *paths_, *launcher_})),
      autostart_(std::make_unique<XdgAutostart>(*paths_)),
      probe_(std::make_unique<X11ForegroundProbe>()),
      wallpaper_(std::make_unique<LinuxDesktopWallpaper>(
          *launcher_,
          [](const std::filesystem::path& picture) { return paint_root_background(picture); })),
      single_instance_(std::make_unique<LinuxSingleInstance>()) {}

NativePlatform::~NativePlatform() = default;

std::unique_ptr<WindowSystem> make_window_system(ToolkitWindows* toolkit) {
  return std::make_unique<X11WindowSystem>(toolkit);
}

}  // namespace hm

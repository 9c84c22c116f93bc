// The one place that chooses the native back end of the Windows build (backend.cc is Linux's;
// host/platform/CMakeLists.txt builds one of the two).
#include "platform/platform.h"
#include "platform/win32/autostart_run_key.h"
#include "platform/win32/clock_win.h"
#include "platform/win32/desktop_notifier_win.h"
#include "platform/win32/desktop_wallpaper_win.h"
#include "platform/win32/foreground_probe_win.h"
#include "platform/win32/idle_monitor_win.h"
#include "platform/win32/process_launcher_win.h"
#include "platform/win32/single_instance_win.h"
#include "platform/win32/system_paths_win.h"
#include "platform/win32/window_system_win.h"

namespace hm {

NativePlatform::NativePlatform()
    : clock_(std::make_unique<WindowsClock>()),
      paths_(std::make_unique<WindowsSystemPaths>()),
      launcher_(std::make_unique<WindowsProcessLauncher>()),
      idle_(std::make_unique<WindowsIdleMonitor>()),
      platform_(std::make_unique<Platform>(Platform{*clock_, *paths_, *launcher_, *idle_})),
      autostart_(std::make_unique<RunKeyAutostart>(*paths_)),
      probe_(std::make_unique<WindowsForegroundProbe>()),
      wallpaper_(std::make_unique<WindowsDesktopWallpaper>(*launcher_)),
      notifier_(std::make_unique<TrayBalloonNotifier>()),
      single_instance_(std::make_unique<WindowsSingleInstance>()) {}

NativePlatform::~NativePlatform() = default;

// Win32 moves, stacks, shows and hides windows itself: no toolkit is needed.
std::unique_ptr<WindowSystem> make_window_system(ToolkitWindows*) {
  return std::make_unique<Win32WindowSystem>();
}

}  // namespace hm

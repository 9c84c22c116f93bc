#pragma once

#include <memory>

#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/desktop_notifier.h"
#include "platform/desktop_wallpaper.h"
#include "platform/foreground_probe.h"
#include "platform/idle_monitor.h"
#include "platform/process_launcher.h"
#include "platform/single_instance.h"
#include "platform/system_paths.h"
#include "platform/window_system.h"

namespace hm {

// The platform services the portable host code runs on. Back ends fill it in; tests use fakes.
struct Platform {
  Clock& clock;
  SystemPaths& paths;
  ProcessLauncher& launcher;
  IdleMonitor& idle;  // any thread
};

// Owns the native back end's objects. The one place that chooses a back end is backend.cc.
class NativePlatform {
 public:
  NativePlatform();
  ~NativePlatform();
  NativePlatform(const NativePlatform&) = delete;
  NativePlatform& operator=(const NativePlatform&) = delete;

  Platform& platform() { return *platform_; }
  Autostart& autostart() { return *autostart_; }
  // For the activity sampler thread only; it touches the window system at its first look.
  ForegroundProbe& foreground_probe() { return *probe_; }
  DesktopWallpaper& wallpaper() { return *wallpaper_; }
  // The desktop's notification area; any thread (on Windows, the tray icon once it exists).
  DesktopNotifier& notifier() { return *notifier_; }
  SingleInstance& single_instance() { return *single_instance_; }

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<SystemPaths> paths_;
  std::unique_ptr<ProcessLauncher> launcher_;
  std::unique_ptr<IdleMonitor> idle_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Autostart> autostart_;
  std::unique_ptr<ForegroundProbe> probe_;
  std::unique_ptr<DesktopWallpaper> wallpaper_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<SingleInstance> single_instance_;
};

// The native back end's window system; `toolkit` (may be null, must outlive it) is used where
// the back end needs its toolkit. It reaches the window system at its first call: make that call
// after the toolkit opened its own display.
std::unique_ptr<WindowSystem> make_window_system(ToolkitWindows* toolkit);

}  // namespace hm

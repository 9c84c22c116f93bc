// The one place that chooses the native back end.
#include <cstdlib>
#include <mutex>

#include "platform/linux/autostart_xdg.h"
#include "platform/linux/clock_linux.h"
#include "platform/linux/dbus_bus.h"
#include "platform/linux/desktop_notifier_dbus.h"
#include "platform/linux/desktop_wallpaper_linux.h"
#include "platform/linux/foreground_probe_gnome.h"
#include "platform/linux/foreground_probe_kwin.h"
#include "platform/linux/foreground_probe_x11.h"
#include "platform/linux/idle_monitor_dbus.h"
#include "platform/linux/idle_monitor_x11.h"
#include "platform/linux/process_launcher_posix.h"
#include "platform/linux/root_background_x11.h"
#include "platform/linux/session_choice.h"
#include "platform/linux/single_instance_linux.h"
#include "platform/linux/system_paths_linux.h"
#include "platform/linux/wayland/foreground_probe_wlr.h"
#include "platform/linux/wayland/idle_monitor_wayland.h"
#include "platform/linux/window_system_x11.h"
#include "platform/platform.h"
#include "platform/this_process.h"

namespace hm {

namespace {

// What the session offers, looked at once, by the first back end that is asked.
class SessionLook {
 public:
  const SessionOffers& offers() {
    std::call_once(once_, [this] { offers_ = SessionOffers::detect(); });
    return offers_;
  }

 private:
  std::once_flag once_;
  SessionOffers offers_;
};

std::filesystem::path gnome_extensions_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = data_home != nullptr && *data_home != '\0'
                                   ? std::filesystem::path(data_home)
                               : home != nullptr ? std::filesystem::path(home) / ".local/share"
                                                 : std::filesystem::temp_directory_path();
  return base / "gnome-shell/extensions";
}

// A compositor that names no window in front: the X11 probe still sees XWayland's windows, and
// the status says the rest is hidden.
class XWaylandOnlyProbe final : public ForegroundProbe {
 public:
  ForegroundSample sample() override { return x11_.sample(); }
  ProbeStatus status() const override { return {"none", false, false}; }

 private:
  X11ForegroundProbe x11_;
};

// The probe the session calls for, chosen at the first look (on the sampler thread, or on the
// command thread by a status question, whichever comes first).
class ChosenProbe final : public ForegroundProbe {
 public:
  ChosenProbe(SessionLook& session, std::shared_ptr<dbus::BusHandle> bus, ProcessLauncher& launcher)
      : session_(session), bus_(std::move(bus)), launcher_(launcher) {}

  ForegroundSample sample() override { return chosen().sample(); }
  ProbeStatus status() const override { return chosen().status(); }
  Result<std::string> install_helper() override { return chosen().install_helper(); }

 private:
  ForegroundProbe& chosen() const {
    std::call_once(once_, [this] { probe_ = choose(); });
    return *probe_;
  }

  std::unique_ptr<ForegroundProbe> choose() const {
    auto programs = std::make_shared<AppIdPrograms>();
    switch (choose_probe(session_.offers())) {
      case ProbeChoice::kX11:
        return std::make_unique<X11ForegroundProbe>();
      case ProbeChoice::kWlrForeignToplevel:
        if (auto probe = WlrForegroundProbe::connect(programs, this_process_id())) return probe;
        break;
      case ProbeChoice::kKWinScript:
        if (auto probe =
                KWinForegroundProbe::start(programs, std::filesystem::temp_directory_path())) {
          return probe;
        }
        break;
      case ProbeChoice::kGnomeShellExtension:
        return std::make_unique<GnomeShellForegroundProbe>(bus_, programs,
                                                           std::make_unique<X11ForegroundProbe>(),
                                                           launcher_, gnome_extensions_folder());
      case ProbeChoice::kXWaylandOnly:
        break;
    }
    return std::make_unique<XWaylandOnlyProbe>();
  }

  SessionLook& session_;
  std::shared_ptr<dbus::BusHandle> bus_;
  ProcessLauncher& launcher_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<ForegroundProbe> probe_;
};

// The idle monitor the session calls for, chosen at the first look; the lock always comes from
// the screensaver.
class ChosenIdleMonitor final : public IdleMonitor {
 public:
  ChosenIdleMonitor(SessionLook& session, std::shared_ptr<dbus::BusHandle> bus)
      : session_(session), bus_(std::move(bus)) {}

  IdleReading read() override { return chosen().read(); }
  std::string backend() const override { return chosen().backend(); }

 private:
  IdleMonitor& chosen() const {
    std::call_once(once_, [this] { monitor_ = choose(); });
    return *monitor_;
  }

  std::unique_ptr<IdleMonitor> choose() const {
    auto lock = std::make_unique<ScreenSaverIdleMonitor>(bus_);
    std::unique_ptr<IdleMonitor> input;
    switch (choose_idle(session_.offers())) {
      case IdleChoice::kX11ScreenSaver:
        input = std::make_unique<X11IdleMonitor>();
        break;
      case IdleChoice::kMutter:
        input = std::make_unique<MutterIdleMonitor>(bus_);
        break;
      case IdleChoice::kExtIdleNotify:
        input = WaylandIdleMonitor::connect();
        break;
      case IdleChoice::kScreenSaverOnly:
        break;
    }
    if (!input) return lock;
    return std::make_unique<PairedIdleMonitor>(std::move(input), std::move(lock));
  }

  SessionLook& session_;
  std::shared_ptr<dbus::BusHandle> bus_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<IdleMonitor> monitor_;
};

SessionLook& session_look() {
  static SessionLook look;
  return look;
}

}  // namespace

NativePlatform::NativePlatform()
    : clock_(std::make_unique<SystemClock>()),
      paths_(std::make_unique<LinuxSystemPaths>()),
      launcher_(std::make_unique<PosixProcessLauncher>()),
      idle_(
          std::make_unique<ChosenIdleMonitor>(session_look(), std::make_shared<dbus::BusHandle>())),
      platform_(std::make_unique<Platform>(Platform{*clock_, *paths_, *launcher_, *idle_})),
      autostart_(std::make_unique<XdgAutostart>(*paths_)),
      probe_(std::make_unique<ChosenProbe>(session_look(), std::make_shared<dbus::BusHandle>(),
                                           *launcher_)),
      wallpaper_(std::make_unique<LinuxDesktopWallpaper>(
          *launcher_,
          [](const std::filesystem::path& picture) { return paint_root_background(picture); })),
      notifier_(std::make_unique<DbusDesktopNotifier>(std::make_shared<dbus::BusHandle>())),
      single_instance_(std::make_unique<LinuxSingleInstance>()) {}

NativePlatform::~NativePlatform() = default;

std::unique_ptr<WindowSystem> make_window_system(ToolkitWindows* toolkit) {
  return std::make_unique<X11WindowSystem>(toolkit);
}

}  // namespace hm

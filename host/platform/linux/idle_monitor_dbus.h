#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/idle_monitor.h"

namespace hm {

namespace dbus {
class BusHandle;
}

// GNOME's own idle time: org.gnome.Mutter.IdleMonitor at /org/gnome/Mutter/IdleMonitor/Core,
// GetIdletime (milliseconds without input, inhibitors ignored). One call per look. The lock
// comes from the screensaver (ScreenSaverIdleMonitor) paired with it.
class MutterIdleMonitor final : public IdleMonitor {
 public:
  explicit MutterIdleMonitor(std::shared_ptr<dbus::BusHandle> bus) : bus_(std::move(bus)) {}
  IdleReading read() override;
  std::string backend() const override { return "mutter"; }

 private:
  std::shared_ptr<dbus::BusHandle> bus_;
};

// The screensaver's active state, which every desktop that locks its screen over D-Bus reports:
// org.freedesktop.ScreenSaver (KDE, Xfce, Cinnamon and others) or org.gnome.ScreenSaver
// (GNOME Shell), GetActive. Tells no input time: the lock only. One call per look to the
// service that answered last; the other is tried when it stops answering.
class ScreenSaverIdleMonitor final : public IdleMonitor {
 public:
  explicit ScreenSaverIdleMonitor(std::shared_ptr<dbus::BusHandle> bus) : bus_(std::move(bus)) {}
  IdleReading read() override;
  std::string backend() const override { return "screensaver"; }

 private:
  std::shared_ptr<dbus::BusHandle> bus_;
  std::atomic<int> last_answered_{0};
};

}  // namespace hm

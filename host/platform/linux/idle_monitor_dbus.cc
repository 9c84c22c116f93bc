#include "platform/linux/idle_monitor_dbus.h"

#include "platform/linux/dbus_bus.h"

namespace hm {

namespace {

struct ScreenSaverService {
  const char* name;
  const char* path;
  const char* interface;
};

constexpr ScreenSaverService kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};
constexpr int kScreenSaverCount = static_cast<int>(std::size(kScreenSavers));

}  // namespace

IdleReading MutterIdleMonitor::read() {
  auto bus = bus_->get();
  if (!bus) return {};
  auto reply = bus->call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                         "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, "(t)");
  if (!reply) return {};
  guint64 idle_ms = 0;
  g_variant_get(reply->get(), "(t)", &idle_ms);
  IdleReading reading;
  reading.since_input = std::chrono::milliseconds(static_cast<std::int64_t>(idle_ms));
  return reading;
}

IdleReading ScreenSaverIdleMonitor::read() {
  auto bus = bus_->get();
  if (!bus) return {};
  const int first = last_answered_.load();
  for (int step = 0; step < kScreenSaverCount; ++step) {
    const int index = (first + step) % kScreenSaverCount;
    const ScreenSaverService& service = kScreenSavers[index];
    auto reply =
        bus->call(service.name, service.path, service.interface, "GetActive", nullptr, "(b)");
    if (!reply) continue;
    last_answered_.store(index);
    gboolean active = FALSE;
    g_variant_get(reply->get(), "(b)", &active);
    IdleReading reading;
    reading.locked = active;
    return reading;
  }
  return {};
}

}  // namespace hm

#pragma once

#include <memory>

#include "platform/desktop_notifier.h"

namespace hm {

namespace dbus {
class BusHandle;
}

// The freedesktop notification service (org.freedesktop.Notifications, Notify) on the session
// bus, which every Linux desktop runs or starts on demand. A running service answers at once,
// so the call waits for its answer; a service the bus would start first is not waited for.
class DbusDesktopNotifier final : public DesktopNotifier {
 public:
  explicit DbusDesktopNotifier(std::shared_ptr<dbus::BusHandle> bus) : bus_(std::move(bus)) {}

 protected:
  bool notify_impl(const std::string& title, const std::string& body) override;

 private:
  std::shared_ptr<dbus::BusHandle> bus_;
};

}  // namespace hm

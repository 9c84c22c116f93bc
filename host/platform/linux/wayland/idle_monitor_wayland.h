#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/idle_monitor.h"

namespace hm {

namespace wayland {
class Client;
}

// Time without input on a Wayland compositor that offers ext-idle-notify-v1 (sway 1.8 and
// later, KWin, Hyprland, labwc …). The compositor tells when the seat has been idle for
// `resolution` and when input resumes; between those the answer is computed from the time the
// idle event came, so it is exact to the event's delivery, and below `resolution` it is 0. The
// compositor's idle inhibitors (a video playing) hold the notification back, as they hold back
// the screen blanking. Events arrive on a thread of the connection; a look reads memory, and
// after the compositor went away a look connects anew. Any thread.
class WaylandIdleMonitor final : public IdleMonitor {
 public:
  static constexpr std::chrono::milliseconds kResolution{5000};

  // Nothing when no compositor answers on `socket` (empty: WAYLAND_DISPLAY) or it offers no
  // ext_idle_notifier_v1 and seat.
  static std::unique_ptr<WaylandIdleMonitor> connect(
      const std::string& socket = {}, std::chrono::milliseconds resolution = kResolution);
  ~WaylandIdleMonitor() override;

  IdleReading read() override;
  std::string backend() const override { return "ext-idle-notify"; }

 private:
  struct Session;
  WaylandIdleMonitor(std::string socket, std::chrono::milliseconds resolution);

  const std::string socket_;
  const std::chrono::milliseconds resolution_;
  std::mutex mutex_;  // guards session_ (the session's state has the connection's own mutex)
  std::unique_ptr<Session> session_;
};

}  // namespace hm

#include "platform/linux/wayland/idle_monitor_wayland.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "platform/linux/wayland/wayland_client.h"

namespace hm {

struct WaylandIdleMonitor::Session {
  std::unique_ptr<wayland::Client> client;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  ext_idle_notification_v1* notification = nullptr;
  std::chrono::milliseconds resolution{0};
  // When the last input happened, while the compositor reports the seat idle; guarded by the
  // client's mutex.
  std::optional<std::chrono::steady_clock::time_point> last_input;

  ~Session() {
    if (!client) return;
    // The event thread ends first, so no handler runs on what is destroyed.
    client->stop();
    if (notification != nullptr) ext_idle_notification_v1_destroy(notification);
    if (notifier != nullptr) ext_idle_notifier_v1_destroy(notifier);
    if (seat != nullptr) wl_seat_destroy(seat);
  }

  static std::unique_ptr<Session> open(const std::string& socket,
                                       std::chrono::milliseconds resolution) {
    auto session = std::make_unique<Session>();
    session->client = wayland::Client::connect(socket);
    if (!session->client) return nullptr;
    session->resolution = resolution;
    session->seat = static_cast<wl_seat*>(session->client->bind(wl_seat_interface, 1));
    session->notifier = static_cast<ext_idle_notifier_v1*>(
        session->client->bind(ext_idle_notifier_v1_interface, 1));
    if (session->seat == nullptr || session->notifier == nullptr) return nullptr;
    session->notification = ext_idle_notifier_v1_get_idle_notification(
        session->notifier, static_cast<std::uint32_t>(resolution.count()), session->seat);
    static const ext_idle_notification_v1_listener listener = {
        [](void* data, ext_idle_notification_v1*) {
          auto* self = static_cast<Session*>(data);
          self->last_input = std::chrono::steady_clock::now() - self->resolution;
        },
        [](void* data, ext_idle_notification_v1*) {
          static_cast<Session*>(data)->last_input.reset();
        },
    };
    ext_idle_notification_v1_add_listener(session->notification, &listener, session.get());
    if (!session->client->roundtrip()) return nullptr;
    session->client->start();
    return session;
  }
};

WaylandIdleMonitor::WaylandIdleMonitor(std::string socket, std::chrono::milliseconds resolution)
    : socket_(std::move(socket)), resolution_(resolution) {}

WaylandIdleMonitor::~WaylandIdleMonitor() = default;

std::unique_ptr<WaylandIdleMonitor> WaylandIdleMonitor::connect(
    const std::string& socket, std::chrono::milliseconds resolution) {
  auto session = Session::open(socket, resolution);
  if (!session) return nullptr;
  std::unique_ptr<WaylandIdleMonitor> monitor(new WaylandIdleMonitor(socket, resolution));
  monitor->session_ = std::move(session);
  return monitor;
}

IdleReading WaylandIdleMonitor::read() {
  std::lock_guard lock(mutex_);
  if (session_ && session_->client->lost()) session_.reset();
  if (!session_) session_ = Session::open(socket_, resolution_);
  if (!session_) return {};
  std::lock_guard events(session_->client->mutex());
  IdleReading reading;
  reading.since_input = std::chrono::milliseconds(0);
  if (session_->last_input) {
    reading.since_input = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - *session_->last_input);
  }
  return reading;
}

}  // namespace hm

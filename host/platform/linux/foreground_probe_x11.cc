#include "platform/linux/foreground_probe_x11.h"

#include <X11/Xatom.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/x11_connection.h"

namespace hm {

struct X11ForegroundProbe::Connection {
  std::unique_ptr<x11::Connection> x;
  Atom net_active_window = None;
  Atom net_wm_pid = None;

  static std::unique_ptr<Connection> open(const std::string& name) {
    auto x = x11::Connection::open(name);
    if (!x) return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->net_active_window = x->atom("_NET_ACTIVE_WINDOW");
    connection->net_wm_pid = x->atom("_NET_WM_PID");
    if (x->lost()) return nullptr;
    connection->x = std::move(x);
    return connection;
  }
  bool lost() const { return x->lost(); }
};

X11ForegroundProbe::X11ForegroundProbe(std::string display_name)
    : display_name_(std::move(display_name)) {}

X11ForegroundProbe::~X11ForegroundProbe() = default;

ForegroundSample X11ForegroundProbe::sample() {
  if (connection_ && connection_->lost()) connection_.reset();
  if (!connection_) connection_ = Connection::open(display_name_);
  if (!connection_) return {};

  Display* d = connection_->x->display();
  const auto active = x11::first_long(
      x11::read_property(d, DefaultRootWindow(d), connection_->net_active_window, XA_WINDOW, 1));
  if (connection_->lost() || !active || *active == None) return {};
  const Window window = *active;

  ForegroundSample sample;
  sample.has_window = true;
  const auto pid =
      x11::first_long(x11::read_property(d, window, connection_->net_wm_pid, XA_CARDINAL, 1));
  if (pid && *pid <= 0xFFFFFFFFUL) sample.pid = static_cast<std::uint32_t>(*pid);
  sample.title = x11::window_title(d, window);
  if (connection_->lost()) return {};

  if (sample.pid != 0) {
    std::error_code error;
    const auto exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(sample.pid) + "/exe", error);
    if (!error && !exe.empty()) sample.image_path = exe.string();
  }
  return sample;
}

}  // namespace hm

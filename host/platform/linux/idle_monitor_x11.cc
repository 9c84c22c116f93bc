#include "platform/linux/idle_monitor_x11.h"

#include "platform/linux/x11_connection.h"

// After Xlib: the extension's header needs its types.
#include <X11/extensions/scrnsaver.h>

namespace hm {

struct X11IdleMonitor::Connection {
  std::unique_ptr<x11::Connection> x;
  struct InfoDeleter {
    void operator()(XScreenSaverInfo* info) const { XFree(info); }
  };
  std::unique_ptr<XScreenSaverInfo, InfoDeleter> info;
};

X11IdleMonitor::X11IdleMonitor(std::string display_name) : display_name_(std::move(display_name)) {}

X11IdleMonitor::~X11IdleMonitor() = default;

bool X11IdleMonitor::connect_locked() {
  if (connection_ && connection_->x->lost()) connection_.reset();
  if (connection_) return true;
  auto x = x11::Connection::open(display_name_);
  if (!x) return false;
  int event_base = 0;
  int error_base = 0;
  if (!XScreenSaverQueryExtension(x->display(), &event_base, &error_base) || x->lost()) {
    return false;
  }
  auto connection = std::make_unique<Connection>();
  connection->info.reset(XScreenSaverAllocInfo());
  if (!connection->info) return false;
  connection->x = std::move(x);
  connection_ = std::move(connection);
  return true;
}

bool X11IdleMonitor::available() {
  std::lock_guard lock(mutex_);
  return connect_locked();
}

IdleReading X11IdleMonitor::read() {
  std::lock_guard lock(mutex_);
  if (!connect_locked()) return {};
  Display* d = connection_->x->display();
  XScreenSaverInfo* info = connection_->info.get();
  const Status ok = XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
  if (!ok || connection_->x->lost()) return {};
  IdleReading reading;
  reading.since_input = std::chrono::milliseconds(info->idle);
  reading.locked = info->state == ScreenSaverOn;
  return reading;
}

}  // namespace hm

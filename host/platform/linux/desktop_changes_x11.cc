#include "platform/linux/desktop_changes_x11.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/linux/x11_connection.h"

namespace hm {
namespace {

class X11DesktopChanges final : public DesktopChanges {
 public:
  explicit X11DesktopChanges(std::unique_ptr<x11::Connection> x)
      : x_(std::move(x)),
        stop_fd_(eventfd(0, EFD_CLOEXEC)),
        stacking_(x_->atom("_NET_CLIENT_LIST_STACKING")),
        clients_(x_->atom("_NET_CLIENT_LIST")),
        active_(x_->atom("_NET_ACTIVE_WINDOW")) {
    XSelectInput(x_->display(), x_->root(), PropertyChangeMask | SubstructureNotifyMask);
    XFlush(x_->display());
  }

  ~X11DesktopChanges() override {
    if (stop_fd_ >= 0) close(stop_fd_);
  }

  bool wait(std::chrono::milliseconds timeout) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    Display* d = x_->display();
    for (;;) {
      if (stopped_.load() || x_->lost()) return false;
      bool changed = false;
      while (XPending(d) > 0 && !x_->lost()) {
        XEvent event;
        XNextEvent(d, &event);
        changed = changed || matters(event);
      }
      if (changed) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      // Without an eventfd a stop is seen within a quarter of a second.
      const int wait_ms = stop_fd_ >= 0
                              ? static_cast<int>(left.count())
                              : static_cast<int>(std::min<std::int64_t>(left.count(), 250));
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      if (poll(fds, stop_fd_ >= 0 ? 2 : 1, wait_ms) < 0) continue;
      if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return false;
    }
  }

  void stop() override {
    stopped_.store(true);
    const std::uint64_t one = 1;
    if (stop_fd_ >= 0) (void)!write(stop_fd_, &one, sizeof one);
  }

 private:
  bool matters(const XEvent& event) const {
    switch (event.type) {
      case PropertyNotify: {
        const Atom atom = event.xproperty.atom;
        return atom == stacking_ || atom == clients_ || atom == active_;
      }
      case ConfigureNotify:
      case MapNotify:
      case UnmapNotify:
      case DestroyNotify:
        return true;
      default:
        return false;
    }
  }

  std::unique_ptr<x11::Connection> x_;
  int stop_fd_;
  std::atomic<bool> stopped_{false};
  const Atom stacking_;
  const Atom clients_;
  const Atom active_;
};

}  // namespace

std::unique_ptr<DesktopChanges> watch_x11_desktop_changes(const std::string& display_name) {
  auto x = x11::Connection::open(display_name);
  if (!x) return nullptr;
  return std::make_unique<X11DesktopChanges>(std::move(x));
}

}  // namespace hm

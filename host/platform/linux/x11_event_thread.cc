#include "platform/linux/x11_event_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace hm::x11 {

EventThread::EventThread(std::unique_ptr<Connection> connection,
                         std::function<void(Display*, XEvent&)> handle)
    : connection_(std::move(connection)),
      handle_(std::move(handle)),
      stop_fd_(eventfd(0, EFD_CLOEXEC)),
      thread_([this] { run(); }) {}

EventThread::~EventThread() {
  stopping_.store(true);
  const std::uint64_t one = 1;
  if (stop_fd_ >= 0) (void)!write(stop_fd_, &one, sizeof one);
  thread_.join();
  if (stop_fd_ >= 0) close(stop_fd_);
}

void EventThread::run() {
  Display* display = connection_->display();
  XFlush(display);
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  // Without an eventfd the thread looks at the stop flag a few times a second instead.
  const int timeout_ms = stop_fd_ >= 0 ? -1 : 250;
  while (!connection_->lost() && !stopping_.load()) {
    // Events Xlib has read already are handled before waiting for more.
    while (XPending(display) > 0 && !connection_->lost()) {
      XEvent event;
      XNextEvent(display, &event);
      handle_(display, event);
    }
    if (connection_->lost()) return;
    XFlush(display);
    if (poll(fds, stop_fd_ >= 0 ? 2 : 1, timeout_ms) < 0) continue;
    if (stop_fd_ >= 0 && fds[1].revents != 0) return;
    if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return;
  }
}

}  // namespace hm::x11

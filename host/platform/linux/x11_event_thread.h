#pragma once

// A thread that waits on an X display connection of its own and hands each event that arrives to
// a handler, for the back ends that are told by the X server instead of asking it. For the back
// ends' .cc files only: the header brings Xlib's macros.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/linux/x11_connection.h"

namespace hm::x11 {

class EventThread {
 public:
  // Runs `handle` on the thread for every event of `connection` (which the caller set up: the
  // events it selects, the alarms it made) until the object is destroyed or the connection is
  // lost. Between events the thread sleeps in poll(): no wake-up without an event.
  EventThread(std::unique_ptr<Connection> connection,
              std::function<void(Display*, XEvent&)> handle);
  // Stops the thread and waits for it; a handler running at that moment finishes first.
  ~EventThread();
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

 private:
  void run();

  std::unique_ptr<Connection> connection_;
  std::function<void(Display*, XEvent&)> handle_;
  std::atomic<bool> stopping_{false};
  int stop_fd_ = -1;  // an eventfd written once to end the thread (-1: none could be made)
  std::thread thread_;
};

}  // namespace hm::x11

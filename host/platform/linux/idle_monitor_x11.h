#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/idle_monitor.h"

namespace hm {

// Time without input on an X11 session from the MIT-SCREEN-SAVER extension
// (XScreenSaverQueryInfo: the server's idle time and whether the screensaver is on, which
// counts as locked). The display is opened at the first look and again after the connection was
// lost; without a display or the extension every look answers an empty reading. One mutex
// guards the connection, so any thread may ask; a look is one round trip.
class X11IdleMonitor final : public IdleMonitor {
 public:
  // An empty `display_name` means the DISPLAY environment variable.
  explicit X11IdleMonitor(std::string display_name = {});
  ~X11IdleMonitor() override;
  X11IdleMonitor(const X11IdleMonitor&) = delete;
  X11IdleMonitor& operator=(const X11IdleMonitor&) = delete;

  IdleReading read() override;
  std::string backend() const override { return "x11-screensaver"; }
  // An alarm on the server's IDLETIME counter (the SYNC extension), on a connection and a thread
  // of the watch's own (idle_watch_x11.cc); nothing without the extension.
  std::unique_ptr<IdleWatch> watch(std::chrono::milliseconds after,
                                   std::function<void(bool idle)> changed) override;

  // True when the display can be opened and has the extension.
  bool available();

 private:
  struct Connection;
  bool connect_locked();

  std::string display_name_;
  std::mutex mutex_;  // guards connection_
  std::unique_ptr<Connection> connection_;
};

}  // namespace hm

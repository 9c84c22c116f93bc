#pragma once

#include <memory>
#include <string>

#include "platform/foreground_probe.h"

namespace hm {

// The foreground window of an X11 session: the window manager's _NET_ACTIVE_WINDOW on the root
// window, its _NET_WM_PID, the process's /proc/PID/exe and the title from _NET_WM_NAME (UTF-8)
// or WM_NAME. The display is opened at the first look and again after the connection was lost;
// without a display every look answers no window. X errors on this probe's display are swallowed;
// errors on other displays reach the handler that was installed before, so create the probe after
// the GUI toolkit opened its own display. Use from one thread.
class X11ForegroundProbe final : public ForegroundProbe {
 public:
  // An empty `display_name` means the DISPLAY environment variable.
  explicit X11ForegroundProbe(std::string display_name = {});
  ~X11ForegroundProbe() override;
  X11ForegroundProbe(const X11ForegroundProbe&) = delete;
  X11ForegroundProbe& operator=(const X11ForegroundProbe&) = delete;

  ForegroundSample sample() override;

 private:
  struct Connection;
  std::string display_name_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace hm

#pragma once

#include <functional>

namespace hm {

// The thread that owns the windows, as the other threads see it: they hand it work and never
// wait for it. Each shell has its own (the GTK main loop, the Win32 message loop).
class MainLoop {
 public:
  virtual ~MainLoop() = default;
  // Runs `task` on the main loop soon, after the tasks posted before it. Any thread.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace hm

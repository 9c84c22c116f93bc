#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "core/main_loop.h"

namespace hm::desktop {

// The GLib main loop of the default main context, as other threads see it. Posted tasks wait in a
// queue of our own (one lock, held only to push or to take the whole queue), and one idle source
// at a time wakes the loop to run them in order. Must outlive every task posted.
class GlibMainLoop final : public MainLoop {
 public:
  GlibMainLoop() = default;
  ~GlibMainLoop() override;
  GlibMainLoop(const GlibMainLoop&) = delete;
  GlibMainLoop& operator=(const GlibMainLoop&) = delete;

  // Any thread.
  void post(std::function<void()> task) override;
  // Runs `task` on the loop once `delay` has passed. Any thread.
  void post_after(std::chrono::milliseconds delay, std::function<void()> task);

 private:
  static int run_posted(void* self);

  std::mutex mutex_;  // guards posted_ and waking_
  std::deque<std::function<void()>> posted_;
  bool waking_ = false;  // an idle source is on its way
  unsigned source_ = 0;  // the idle source while waking_, main loop only once it ran
};

}  // namespace hm::desktop

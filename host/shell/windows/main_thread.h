#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace hm::windows {

// Runs tasks on the main thread, now or after a delay, from its message loop (a message-only
// window of its own). Made on the main thread; post() from any thread.
class MainThread {
 public:
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  // False when the window could not be made; post() then does nothing.
  bool ready() const { return window_ != nullptr; }
  void post(std::function<void()> task,
            std::chrono::milliseconds delay = std::chrono::milliseconds(0));

 private:
  struct Posted {
    std::function<void()> task;
    std::chrono::milliseconds delay;
  };
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void take_posted();

  HWND window_ = nullptr;
  std::mutex mutex_;  // guards posted_
  std::deque<Posted> posted_;
  std::map<UINT_PTR, std::function<void()>> timers_;  // main thread only
  UINT_PTR next_timer_ = 1;
};

}  // namespace hm::windows

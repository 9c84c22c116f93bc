#include "shell/windows/main_thread.h"

namespace hm::windows {

namespace {

constexpr UINT kTakePosted = WM_APP + 10;
constexpr const wchar_t* kWindowClass = L"HmMainThread";

}  // namespace

MainThread::MainThread() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = instance;
  type.lpszClassName = kWindowClass;
  RegisterClassExW(&type);
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                            nullptr);
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MainThread::~MainThread() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void MainThread::post(std::function<void()> task, std::chrono::milliseconds delay) {
  if (window_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    posted_.push_back({std::move(task), delay});
  }
  PostMessageW(window_, kTakePosted, 0, 0);
}

// Main thread: runs the tasks due now, and gives each later one a timer.
void MainThread::take_posted() {
  std::deque<Posted> posted;
  {
    std::lock_guard lock(mutex_);
    posted.swap(posted_);
  }
  for (Posted& item : posted) {
    if (item.delay.count() <= 0) {
      item.task();
      continue;
    }
    const UINT_PTR id = next_timer_++;
    timers_[id] = std::move(item.task);
    SetTimer(window_, id, static_cast<UINT>(item.delay.count()), nullptr);
  }
}

LRESULT CALLBACK MainThread::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<MainThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == kTakePosted) {
    self->take_posted();
    return 0;
  }
  if (self != nullptr && message == WM_TIMER) {
    KillTimer(window, w);
    auto found = self->timers_.find(w);
    if (found != self->timers_.end()) {
      std::function<void()> task = std::move(found->second);
      self->timers_.erase(found);
      task();
    }
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace hm::windows

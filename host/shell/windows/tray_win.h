#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/result.h"
#include "shell/tray_items.h"

namespace hm::windows {

// The notification-area icon (Shell_NotifyIconW) with its tooltip and menu, on a hidden window
// of the main thread, whose message loop also runs the tasks posted to it. Main thread only,
// except post().
class Tray {
 public:
  // `icon` may be null: the icon is then left unset.
  static Result<std::unique_ptr<Tray>> create(TrayActions actions, HICON icon);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Runs `task` on the main thread soon; any thread.
  void post(std::function<void()> task);
  // Handles messages until the process ends.
  void run();

 private:
  Tray(TrayActions actions, HICON icon);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  bool add_icon();
  void open_menu();
  void run_posted();

  TrayActions actions_;
  HICON icon_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  UINT taskbar_created_ = 0;
  std::mutex mutex_;  // guards posted_
  std::deque<std::function<void()>> posted_;
};

}  // namespace hm::windows

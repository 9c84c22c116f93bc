#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "desktop/desk_windows.h"
#include "platform/window_system.h"
#include "shell/windows/edge_browser.h"

namespace hm::windows {

inline constexpr std::string_view kMainTitle = "禾苗桌面助手";

// The UI's windows as Edge application windows over serve mode: the main window, and the pet and
// the card, which are opened when they are first shown and then placed, stacked, shown, hidden
// and dragged by the desk windows' native rules like any window of this program.
class EdgeWindows {
 public:
  // `page` is the served UI's address without fragment ("http://127.0.0.1:PORT/"), `token` the
  // serve token. Everything given must outlive this object.
  EdgeWindows(EdgeBrowser& browser, WindowSystem& windows, desktop::DeskWindows& desk,
              std::string page, std::string token);

  // The address of a window's page ("pet", "card" or "main") with the token in its fragment.
  std::string address_of(std::string_view window) const;

  // Native show of the pet or the card: opens its window first when it has none, and waits for
  // it (at most 10 s); the desk windows then place and show it, or log that it is missing.
  void show(desktop::DeskWindow which);
  // Shows, restores and focuses the main window; opens it when it has none. False when no window
  // could be opened.
  bool show_main();
  void hide_main();
  // Asks every window of this program to close.
  void close_all();

 private:
  std::optional<WindowId> open_and_wait(std::string_view title, const AppWindow& window);

  EdgeBrowser& browser_;
  WindowSystem& windows_;
  desktop::DeskWindows& desk_;
  std::string page_;
  std::string token_;
  std::mutex opening_;  // one window opened at a time, so that two shows never open two windows
};

}  // namespace hm::windows

#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desk_windows.h"
#include "platform/win32/webview2_view.h"
#include "platform/window_system.h"
#include "shell/desktop/lifecycle.h"
#include "shell/desktop/window_table.h"
#include "shell/windows/main_thread.h"

namespace hm::windows {

// Moments of the start, measured from the process's start, for the self-check.
struct StartTimes {
  using Moment = std::optional<std::chrono::milliseconds>;
  Moment splash_painted;      // the splash's panel drawn by the host
  Moment splash_page_loaded;  // the splash page loaded in its view
  Moment main_page_loaded;
  Moment splash_closed;
  Moment main_shown;
};

// The four windows of the window table as windows of our own, each with a web view: the splash
// (borderless, centred, its panel painted by the host until the page draws over it), the main
// window (framed, hidden instead of closed), the pet (borderless, topmost, transparent around
// the figure) and the card (borderless, never activated, placed and kept at the bottom by the
// desk windows' rules). Main thread only, except where a function says otherwise.
class WebViewWindows final : public desktop::ShellWindows {
 public:
  // `quitting` tells whether a close should really close. `process_start` is when the process
  // started, for the start times.
  WebViewWindows(std::function<bool()> quitting,
                 std::chrono::steady_clock::time_point process_start);
  ~WebViewWindows() override;
  WebViewWindows(const WebViewWindows&) = delete;
  WebViewWindows& operator=(const WebViewWindows&) = delete;

  // Makes the splash window and shows it with its panel, before any web view exists.
  void show_splash();
  // Makes the other windows, gives each window its view and loads the pages, the splash's first
  // and the others once it has loaded (or after a second). `page` is the served UI's address
  // without fragment ("http://127.0.0.1:PORT/"), `token` the serve token. `failed` hears of a
  // view that could not be made. False when a window could not be made.
  bool open(const webview2::ComPtr<webview2::Environment>& environment, std::string page,
            std::string token, MainThread& main, desktop::Logger log);

  // desktop::ShellWindows
  bool exists(std::string_view label) override;
  std::optional<bool> visible(std::string_view label) override;
  void close(std::string_view label) override;
  // Shows, restores and focuses the main window: the "show yourself" of the program, also for
  // the tray and for a second start of the program. Main thread.
  void show_main() override;

  void hide(std::string_view label);
  // Null when the window has no view (yet).
  webview2::View* view(std::string_view label);
  HWND window(std::string_view label) const;
  const StartTimes& times() const { return times_; }

  // A desk window ("pet", "deskcard") that is shown moved to a new top-left corner.
  std::function<void(std::string_view label, Point corner)> on_desk_moved;
  // A message a page posted, with its window's label.
  std::function<void(std::string_view label, const std::string& json)> on_message;

 private:
  struct Native;
  Native* find(std::string_view label) const;
  Native* make(const desktop::WindowSpec& spec);
  void load(Native& window);
  void load_others();
  StartTimes::Moment now() const;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(Native& window, UINT message, WPARAM w, LPARAM l);
  void paint_splash(Native& window);

  std::function<bool()> quitting_;
  std::chrono::steady_clock::time_point process_start_;
  std::vector<std::unique_ptr<Native>> windows_;
  std::string page_;
  std::string token_;
  bool others_loaded_ = false;
  StartTimes times_;
};

// The address of a window's page: "splash" the static splash page, "pet" and "deskcard" the UI
// with the query that names them, anything else the main view; all but the splash with the
// token in the fragment.
std::string page_address(std::string_view page, std::string_view token, std::string_view label);

}  // namespace hm::windows

#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "platform/win32/webview2_com.h"

namespace hm::webview2 {

// One web view filling a window of ours (a controller of the runtime, windowed hosting). Main
// thread only: the runtime's objects and their callbacks live on the thread that made them.
class View {
 public:
  struct Options {
    // Painted behind the page: opaque, or transparent (alpha 0) so that what lies under the
    // window shows through where the page draws nothing.
    Color background{255, 255, 255, 255};
  };
  using Ready = std::function<void(Result<std::unique_ptr<View>>)>;

  // Starts making the view in `parent`; `ready` is called from this thread's message loop with
  // the view or the failure text. The view is visible and fills the parent's client area.
  static void create(const ComPtr<Environment>& environment, HWND parent, Options options,
                     Ready ready);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  void navigate(const std::string& address);
  // Fills the parent's client area again (after its size changed).
  void fit();
  // The parent moved on the screen.
  void parent_moved();
  void focus();
  // Runs a script in the page; its result (JSON text) goes to `done` when given.
  void run_script(const std::string& script, std::function<void(std::string)> done = {});

  // The background the runtime holds, read back; nothing when it cannot tell.
  std::optional<Color> background() const;
  std::uint32_t browser_process_id() const;

  // A message the page posted (window.chrome.webview.postMessage) as JSON, with the address of
  // the page that sent it.
  std::function<void(const std::string& json, const std::string& source)> on_message;
  // A navigation of the page finished.
  std::function<void(bool success)> on_navigated;
  // A process of the page failed; the page is then loaded again.
  std::function<void(int kind)> on_process_failed;

 private:
  View(HWND parent, ComPtr<Controller> controller, ComPtr<WebView> view);
  void listen();

  HWND parent_;
  ComPtr<Controller> controller_;
  ComPtr<WebView> view_;
};

}  // namespace hm::webview2

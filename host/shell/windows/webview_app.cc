#include "shell/windows/webview_app.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "core/utf8_path.h"
#include "core/win32_text.h"
#include "desktop/card_keeper.h"
#include "desktop/desk_commands.h"
#include "desktop/desk_windows.h"
#include "platform/win32/webview2_runtime.h"
#include "platform/win32/window_system_win.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desk_placement_files.h"
#include "shell/desktop/lifecycle.h"
#include "shell/diagnostic_log.h"
#include "shell/serve_mode.h"
#include "shell/serve_transport.h"
#include "shell/windows/main_thread.h"
#include "shell/windows/self_check.h"
#include "shell/windows/tray_win.h"
#include "shell/windows/webview_windows.h"

namespace hm::windows {

namespace {

// The runtime starts its browser process before it answers; a machine busy at log-on may take
// seconds.
constexpr std::chrono::milliseconds kEnvironmentLimit{10000};

std::optional<std::filesystem::path> fixed_runtime_folder() {
  wchar_t folder[MAX_PATH];
  const DWORD length =
      GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::filesystem::path(folder);
}

void show_error(const std::string& text) {
  MessageBoxW(nullptr, win32::widen(text).c_str(), win32::widen(kProductName).c_str(),
              MB_OK | MB_ICONERROR);
}

}  // namespace

Result<int> run_webview_desktop(HostApp& app, NativePlatform& native, const WebViewStart& start) {
  Platform& platform = native.platform();
  desktop::Logger log = [&platform](std::string_view message) {
    log_message(platform.paths, platform.clock, message);
  };
  auto windows =
      std::make_unique<WebViewWindows>([&app] { return app.quitting(); }, start.process_start);
  windows->show_splash();

  // The runtime, while the splash shows.
  auto runtime = webview2::find_runtime(webview2::installed_runtime_keys(), fixed_runtime_folder());
  const auto per_user =
      platform.paths.per_user_folder().value_or(platform.paths.temp_dir() / kAppId);
  std::optional<webview2::ComPtr<webview2::Environment>> environment;
  std::string reason;
  if (runtime) {
    auto made =
        webview2::create_environment(runtime.value(), per_user / "webview2", kEnvironmentLimit);
    if (made) {
      environment = std::move(made).value();
    } else {
      reason = made.error();
    }
  } else {
    reason = runtime.error();
  }
  if (!environment) {
    log("webview2 unavailable: " + reason + "; using Edge windows");
    return Failure{reason};
  }
  webview2::CoTaskString browser_version;
  (*environment)->table->get_BrowserVersionString(environment->get(), browser_version.put());
  log("webview2 runtime " + runtime.value().version + " (" + runtime.value().found_in + ")");

  MainThread main;
  Win32WindowSystem desk_system;
  desktop::DeskPlacementFiles placement(app.placement());
  desktop::DeskWindows desk(desk_system, placement, platform.clock, log);
  desktop::Lifecycle lifecycle(
      *windows, desk, platform.clock, app.startup(),
      [&main](std::chrono::milliseconds delay, std::function<void()> task) {
        main.post(std::move(task), delay);
      },
      log);

  BridgeOps bridge(native.autostart(), platform.launcher);
  ServeTransport transport(app, bridge);
  // The usual port keeps the pages' origin, and so their local storage, from one run to the
  // next; a second copy of the program takes any free one.
  auto bound = transport.bind(start.port);
  if (!bound) bound = transport.bind(0);
  if (!bound) {
    show_error("无法启动：" + bound.error());
    return 1;
  }
  const std::string address = transport.address();
  const auto fragment = address.find("#hmt=");

  auto quit = [&app] {
    app.begin_quit();
    exit_now();
  };
  LifecycleHooks hooks;
  hooks.app_ready = [&main, &lifecycle] { main.post([&lifecycle] { lifecycle.app_ready(); }); };
  hooks.hide_main = [&main, &windows] { main.post([&windows] { windows->hide("main"); }); };
  // The reply is left a moment to reach the page.
  hooks.quit = [&main, quit] { main.post(quit, std::chrono::milliseconds(100)); };
  hooks.exit_process = [] { exit_now(); };
  app.install_commands(std::move(hooks));
  desktop::install_desk_commands(app.table(), desk);
  app.run_storage_setup();
  app.start_runner();
  std::thread serving([&transport] { transport.run(); });
  serving.detach();

  windows->on_desk_moved = [&desk](std::string_view label, Point corner) {
    desk.window_moved(label, corner);
  };
  if (!windows->open(*environment, address.substr(0, fragment), address.substr(fragment + 5), main,
                     log)) {
    show_error("无法创建窗口");
    return 1;
  }

  TrayActions actions;
  actions.show_main = [&windows] { windows->show_main(); };
  actions.choose = [&app, &windows, &desk, quit](std::string_view item) {
    if (item == "show") windows->show_main();
    if (item == "card") {
      windows->show_main();
      app.events().broadcast("open-desk-card", nullptr);
    }
    if (item == "pet") desk.show(desktop::DeskWindow::kPet);
    if (item == "quit") quit();
  };
  auto tray =
      Tray::create(std::move(actions), LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));
  if (!tray) {
    show_error(tray.error());
    return 1;
  }
  desktop::CardKeeperThread keeper(desk_system, placement, platform.clock, desk.drag_state(), log);
  lifecycle.start_fail_safe();
  if (const char* names = std::getenv("HM_OPEN_WINDOWS")) lifecycle.open_named(names);
  if (start.self_check_report) {
    start_self_check(*windows, runtime.value(), win32::narrow(browser_version.wide()), main,
                     *start.self_check_report, quit);
  }
  tray.value()->run();
  return 0;
}

}  // namespace hm::windows

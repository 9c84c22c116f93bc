#include "shell/windows/windows_app.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/win32_text.h"
#include "desktop/card_keeper.h"
#include "desktop/desk_commands.h"
#include "desktop/desk_windows.h"
#include "platform/this_process.h"
#include "platform/win32/window_system_win.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desk_placement_files.h"
#include "shell/desktop/desktop_rules.h"
#include "shell/diagnostic_log.h"
#include "shell/serve_mode.h"
#include "shell/serve_transport.h"
#include "shell/windows/edge_windows.h"
#include "shell/windows/tray_win.h"

namespace hm::windows {

namespace {

// Where the card keeper and the user's own moves of the desk windows are recorded: a window of
// this program that the user has finished moving (EVENT_SYSTEM_MOVESIZEEND).
struct MoveRecorder {
  WindowSystem* windows = nullptr;
  desktop::DeskWindows* desk = nullptr;
};
MoveRecorder g_moves;  // main thread only: the hook runs on it

void CALLBACK on_move_end(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
  if (object != OBJID_WINDOW || g_moves.windows == nullptr) return;
  const auto id = static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
  const std::string title = g_moves.windows->title(id);
  std::string_view label;
  if (title == desktop::kPetTitle) label = "pet";
  if (title == desktop::kCardTitle) label = "deskcard";
  if (label.empty()) return;
  auto own = g_moves.windows->find_own_window(title);
  auto rect = g_moves.windows->rect(id);
  if (own && *own == id && rect) g_moves.desk->window_moved(label, {rect->left, rect->top});
}

void show_no_edge_message(const std::string& address) {
  const std::wstring text =
      win32::widen("没有找到 Microsoft Edge，界面已用默认浏览器打开。\n地址：" + address);
  MessageBoxW(nullptr, text.c_str(), win32::widen(kProductName).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int run_windows_desktop(HostApp& app, NativePlatform& native, EdgeBrowser& browser, int port) {
  Platform& platform = native.platform();
  const std::uint32_t own_pid = this_process_id();
  Win32WindowSystem windows(
      [&browser, own_pid](std::uint32_t pid) { return pid == own_pid || browser.owns(pid); });
  const Clock& clock = platform.clock;
  desktop::Logger log = [&platform](std::string_view message) {
    log_message(platform.paths, platform.clock, message);
  };
  desktop::DeskPlacementFiles placement(app.placement());
  desktop::DeskWindows desk(windows, placement, clock, log);

  BridgeOps bridge(native.autostart(), platform.launcher);
  ServeTransport transport(app, bridge);
  // The usual port keeps the page's origin, and so its local storage, from one run to the next; a
  // second copy of the program takes any free one.
  auto bound = transport.bind(port);
  if (!bound) bound = transport.bind(0);
  if (!bound) {
    const std::wstring text = win32::widen("无法启动：" + bound.error());
    MessageBoxW(nullptr, text.c_str(), win32::widen(kProductName).c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
  const std::string address = transport.address();
  const auto fragment = address.find("#hmt=");
  EdgeWindows edge(browser, windows, desk, address.substr(0, fragment),
                   address.substr(fragment + 5));

  std::unique_ptr<Tray> tray;
  auto quit = [&app, &edge] {
    app.begin_quit();
    edge.close_all();
    exit_now();
  };
  LifecycleHooks hooks;
  hooks.app_ready = [&app, &edge, &desk, &log] {
    // The hand-over: no earlier than 3.2 s after start the main window comes to the front, then
    // the desk windows whose setting is on.
    const auto wait =
        desktop::remaining_splash_time(app.startup(), std::chrono::steady_clock::now());
    std::thread([wait, &edge, &desk, &log] {
      std::this_thread::sleep_for(wait);
      edge.show_main();
      if (desk.switched_on(desktop::DeskWindow::kPet)) {
        edge.show(desktop::DeskWindow::kPet);
        log("pet opened");
      }
      if (desk.switched_on(desktop::DeskWindow::kCard)) {
        edge.show(desktop::DeskWindow::kCard);
        log("card opened");
      }
    }).detach();
  };
  hooks.hide_main = [&edge] { edge.hide_main(); };
  hooks.quit = [quit] {
    // Leave the reply a moment to reach the page.
    std::thread([quit] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      quit();
    }).detach();
  };
  hooks.exit_process = [&edge] {
    edge.close_all();
    exit_now();
  };
  hooks.show_main = [&edge] { edge.show_main(); };
  app.install_commands(std::move(hooks));
  desktop::install_desk_commands(app.table(), desk);
  // The shows open their Edge window first when it has none.
  (void)app.table().set_handler("show_pet_window", [&edge](const Args&) -> Result<Json> {
    edge.show(desktop::DeskWindow::kPet);
    return Json(nullptr);
  });
  (void)app.table().set_handler("show_card_window", [&edge](const Args&) -> Result<Json> {
    edge.show(desktop::DeskWindow::kCard);
    return Json(nullptr);
  });
  app.run_storage_setup();
  app.start_runner();
  std::thread serving([&transport] { transport.run(); });
  serving.detach();

  TrayActions actions;
  actions.show_main = [&edge] { edge.show_main(); };
  actions.choose = [&app, &edge, quit](std::string_view item) {
    if (item == "show") edge.show_main();
    if (item == "card") {
      edge.show_main();
      app.events().broadcast("open-desk-card", nullptr);
    }
    if (item == "pet") std::thread([&edge] { edge.show(desktop::DeskWindow::kPet); }).detach();
    if (item == "quit") quit();
  };
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  auto created = Tray::create(std::move(actions), icon);
  if (!created) {
    const std::wstring text = win32::widen(created.error());
    MessageBoxW(nullptr, text.c_str(), win32::widen(kProductName).c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
  tray = std::move(created).value();

  if (!edge.show_main()) {
    // Without Edge the UI still works in the default browser, as one window.
    platform.launcher.launch_detached({kDefaultOpener, edge.address_of("main")});
    show_no_edge_message(address);
  }
  desktop::CardKeeperThread keeper(windows, placement, clock, desk.drag_state(), log);
  if (const char* named = std::getenv("HM_OPEN_WINDOWS")) {
    for (const std::string& name : desktop::parse_open_windows(named)) {
      edge.show(name == "pet" ? desktop::DeskWindow::kPet : desktop::DeskWindow::kCard);
    }
  }
  g_moves = {&windows, &desk};
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_MOVESIZEEND, EVENT_SYSTEM_MOVESIZEEND, nullptr,
                                       on_move_end, 0, 0, WINEVENT_OUTOFCONTEXT);
  tray->run();
  if (hook != nullptr) UnhookWinEvent(hook);
  return 0;
}

}  // namespace hm::windows

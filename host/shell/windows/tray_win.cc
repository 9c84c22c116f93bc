#include "shell/windows/tray_win.h"

#include <shellapi.h>

#include <memory>

#include "core/win32_text.h"
#include "platform/win32/tray_icon.h"
#include "shell/tray_items.h"

namespace hm::windows {

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kRunPosted = WM_APP + 2;
constexpr UINT kFirstItem = 1;

NOTIFYICONDATAW icon_data(HWND window, HICON icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = win32::kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_TIP | (icon != nullptr ? NIF_ICON : 0);
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = icon;
  const std::wstring tip = win32::widen(kTrayTooltip);
  wcsncpy(data.szTip, tip.c_str(), sizeof data.szTip / sizeof data.szTip[0] - 1);
  return data;
}

}  // namespace

Result<std::unique_ptr<Tray>> Tray::create(TrayActions actions, HICON icon) {
  std::unique_ptr<Tray> tray(new Tray(std::move(actions), icon));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = instance;
  type.lpszClassName = win32::kTrayWindowClass;
  RegisterClassExW(&type);
  tray->window_ = CreateWindowExW(0, win32::kTrayWindowClass, L"hm-tray", WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, tray.get());
  if (tray->window_ == nullptr)
    return Failure{"托盘窗口创建失败：" + win32::error_text(GetLastError())};
  tray->menu_ = CreatePopupMenu();
  if (tray->menu_ == nullptr)
    return Failure{"托盘菜单创建失败：" + win32::error_text(GetLastError())};
  UINT id = kFirstItem;
  for (const TrayItem& item : kTrayItems) {
    if (!AppendMenuW(tray->menu_, MF_STRING, id++, win32::widen(item.text).c_str())) {
      return Failure{"托盘菜单项创建失败：" + win32::error_text(GetLastError())};
    }
  }
  // Explorer announces a new task bar (after it restarted); the icon is then added again.
  tray->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  if (!tray->add_icon()) return Failure{"托盘图标创建失败"};
  return tray;
}

Tray::Tray(TrayActions actions, HICON icon) : actions_(std::move(actions)), icon_(icon) {}

Tray::~Tray() {
  if (window_ != nullptr) {
    NOTIFYICONDATAW data = icon_data(window_, icon_);
    Shell_NotifyIconW(NIM_DELETE, &data);
    DestroyWindow(window_);
  }
  if (menu_ != nullptr) DestroyMenu(menu_);
}

bool Tray::add_icon() {
  NOTIFYICONDATAW data = icon_data(window_, icon_);
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void Tray::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  PostMessageW(window_, kRunPosted, 0, 0);
}

void Tray::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    if (task) task();
  }
}

void Tray::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The menu opens where the pointer is; the window must be in front, or the menu does not close
// when the user clicks elsewhere.
void Tray::open_menu() {
  POINT at{};
  GetCursorPos(&at);
  SetForegroundWindow(window_);
  const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
      menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  if (chosen < kFirstItem || chosen >= kFirstItem + std::size(kTrayItems)) return;
  if (actions_.choose) actions_.choose(kTrayItems[chosen - kFirstItem].id);
}

LRESULT Tray::handle(UINT message, WPARAM w, LPARAM l) {
  if (message == kRunPosted) {
    run_posted();
    return 0;
  }
  if (message == kTrayMessage) {
    switch (LOWORD(l)) {
      case WM_LBUTTONUP:
        // A left click brings the main window back and opens the menu as well.
        if (actions_.show_main) actions_.show_main();
        open_menu();
        break;
      case WM_RBUTTONUP:
        open_menu();
        break;
      default:
        break;
    }
    return 0;
  }
  if (taskbar_created_ != 0 && message == taskbar_created_) {
    add_icon();
    return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

LRESULT CALLBACK Tray::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  auto* tray = reinterpret_cast<Tray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (tray == nullptr || tray->window_ == nullptr) return DefWindowProcW(window, message, w, l);
  return tray->handle(message, w, l);
}

}  // namespace hm::windows

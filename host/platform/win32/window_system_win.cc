#include "platform/win32/window_system_win.h"

#include <windows.h>
// After windows.h.
#include <shellscalingapi.h>

#include "core/win32_text.h"

namespace hm {

namespace {

HWND hwnd_of(WindowId window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}
WindowId id_of(HWND window) {
  return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

std::wstring window_text(HWND window, int units) {
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  const int length = GetWindowTextW(window, text.data(), units);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

// EnumWindows with a callable; the enumeration stops when `visit` answers false.
template <typename Visit>
void for_each_top_level(Visit visit) {
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        return (*reinterpret_cast<Visit*>(context))(window) ? TRUE : FALSE;
      },
      reinterpret_cast<LPARAM>(&visit));
}

// The effective DPI of a monitor from shcore.dll (Windows 8.1 and later), else the system DPI.
double scale_of(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  static const auto get_dpi = [] {
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return shcore == nullptr ? nullptr
                             : reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(
                                   GetProcAddress(shcore, "GetDpiForMonitor")));
  }();
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (get_dpi != nullptr && SUCCEEDED(get_dpi(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) &&
      dpi_x > 0) {
    return dpi_x / 96.0;
  }
  HDC screen = GetDC(nullptr);
  const int system_dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return system_dpi > 0 ? system_dpi / 96.0 : 1.0;
}

}  // namespace

Win32WindowSystem::Win32WindowSystem(OwnProcess own) : own_(std::move(own)) {
  if (!own_) {
    const DWORD self = GetCurrentProcessId();
    own_ = [self](std::uint32_t pid) { return pid == self; };
  }
}

std::optional<WindowId> Win32WindowSystem::find_own_window(std::string_view title) {
  std::wstring wanted = win32::widen(title);
  if (wanted.size() > 64) wanted.resize(64);
  std::optional<WindowId> found;
  for_each_top_level([&](HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!own_(pid)) return true;
    if (window_text(window, 256) != wanted) return true;
    found = id_of(window);
    return false;
  });
  return found;
}

std::optional<Rect> Win32WindowSystem::rect(WindowId window) {
  RECT area{};
  if (!GetWindowRect(hwnd_of(window), &area)) return std::nullopt;
  return Rect{area.left, area.top, area.right, area.bottom};
}

std::string Win32WindowSystem::title(WindowId window) {
  return win32::narrow(window_text(hwnd_of(window), 512));
}

bool Win32WindowSystem::visible(WindowId window) { return IsWindowVisible(hwnd_of(window)) != 0; }

bool Win32WindowSystem::minimised(WindowId window) { return IsIconic(hwnd_of(window)) != 0; }

std::optional<WindowId> Win32WindowSystem::foreground() {
  HWND window = GetForegroundWindow();
  if (window == nullptr) return std::nullopt;
  return id_of(window);
}

std::vector<WindowId> Win32WindowSystem::stacking_from_top() {
  std::vector<WindowId> windows;
  for_each_top_level([&](HWND window) {
    windows.push_back(id_of(window));
    return true;
  });
  return windows;
}

std::optional<Point> Win32WindowSystem::cursor() {
  POINT at{};
  if (!GetCursorPos(&at)) return std::nullopt;
  return Point{at.x, at.y};
}

bool Win32WindowSystem::left_button_down() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

std::optional<MonitorInfo> Win32WindowSystem::primary_monitor() {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr) return std::nullopt;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return MonitorInfo{info.rcMonitor.right - info.rcMonitor.left,
                     info.rcMonitor.bottom - info.rcMonitor.top, scale_of(monitor)};
}

void Win32WindowSystem::place(WindowId window, Layer layer, std::optional<Point> top_left) {
  UINT flags = SWP_NOSIZE | SWP_NOACTIVATE;
  if (!top_left) flags |= SWP_NOMOVE;
  const Point corner = top_left.value_or(Point{});
  SetWindowPos(hwnd_of(window), layer == Layer::kTopmost ? HWND_TOPMOST : HWND_BOTTOM, corner.x,
               corner.y, 0, 0, flags);
}

void Win32WindowSystem::show_without_focus(WindowId window) {
  ShowWindow(hwnd_of(window), SW_SHOWNOACTIVATE);
}

void Win32WindowSystem::hide(WindowId window) { ShowWindow(hwnd_of(window), SW_HIDE); }

}  // namespace hm

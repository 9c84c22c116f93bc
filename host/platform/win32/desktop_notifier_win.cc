#include "platform/win32/desktop_notifier_win.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cwchar>

#include "core/win32_text.h"
#include "platform/win32/tray_icon.h"

namespace hm {

namespace win32 {

std::wstring fit_utf16(std::wstring_view text, std::size_t units) {
  if (text.size() <= units) return std::wstring(text);
  std::size_t keep = units - 1;
  // A high surrogate at the cut would lose its pair.
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  return std::wstring(text.substr(0, keep)) + L"…";
}

}  // namespace win32

namespace {

// The tray window of this process (another copy of the program has one of its own).
HWND own_tray_window() {
  const DWORD self = GetCurrentProcessId();
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, win32::kTrayWindowClass, nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == self) return window;
  }
  return nullptr;
}

template <std::size_t N>
void copy_into(wchar_t (&field)[N], const std::string& utf8) {
  const std::wstring fitted = win32::fit_utf16(win32::widen(utf8), N - 1);
  std::wmemcpy(field, fitted.c_str(), fitted.size());
  field[fitted.size()] = L'\0';
}

}  // namespace

bool TrayBalloonNotifier::notify_impl(const std::string& title, const std::string& body) {
  HWND tray = own_tray_window();
  if (tray == nullptr) return false;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray;
  data.uID = win32::kTrayIconId;
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  copy_into(data.szInfoTitle, title);
  // An empty text removes a balloon instead of showing one.
  copy_into(data.szInfo, body.empty() ? std::string(" ") : body);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

}  // namespace hm

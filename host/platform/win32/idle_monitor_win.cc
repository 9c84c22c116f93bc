#include "platform/win32/idle_monitor_win.h"

#include <windows.h>

#include <cwchar>

namespace hm {

namespace {

bool input_desktop_is_default() {
  HDESK desktop = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (desktop == nullptr) return false;
  wchar_t name[64] = {};
  DWORD needed = 0;
  const BOOL named = GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, &needed);
  CloseDesktop(desktop);
  return named && _wcsicmp(name, L"Default") == 0;
}

}  // namespace

IdleReading WindowsIdleMonitor::read() {
  IdleReading reading;
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  if (GetLastInputInfo(&info)) {
    const DWORD elapsed = GetTickCount() - info.dwTime;
    reading.since_input = std::chrono::milliseconds(elapsed);
  }
  reading.locked = !input_desktop_is_default();
  return reading;
}

}  // namespace hm

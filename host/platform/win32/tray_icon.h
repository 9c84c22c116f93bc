#pragma once

// How this program's notification-area icon is known: the hidden window of the main thread that
// owns it (its class) and the icon's id on that window. The tray makes them; the balloon of
// DesktopNotifier finds them.

namespace hm::win32 {

inline constexpr const wchar_t* kTrayWindowClass = L"HmTrayWindow";
inline constexpr unsigned kTrayIconId = 1;

}  // namespace hm::win32

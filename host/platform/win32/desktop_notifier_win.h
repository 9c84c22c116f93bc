#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/desktop_notifier.h"

namespace hm {

// A balloon from this program's notification-area icon (Shell_NotifyIconW, NIF_INFO), which
// Windows 10 and 11 show as a toast of the program. The icon is this process's tray window
// (tray_icon.h); before the tray exists nothing is shown. Any thread.
class TrayBalloonNotifier final : public DesktopNotifier {
 protected:
  bool notify_impl(const std::string& title, const std::string& body) override;
};

namespace win32 {

// `text` in at most `units` UTF-16 units, never splitting a surrogate pair; a cut text ends in
// "…".
std::wstring fit_utf16(std::wstring_view text, std::size_t units);

}  // namespace win32

}  // namespace hm

#pragma once

#include <memory>
#include <string>

#include "platform/window_system.h"

namespace hm {

// The desktop's changes as the X server tells them on a connection of its own: the root window's
// _NET_CLIENT_LIST_STACKING, _NET_CLIENT_LIST and _NET_ACTIVE_WINDOW (set by the window manager),
// and the root's children (the window manager's frames) mapped, unmapped, moved or resized.
// Nothing when the display cannot be opened. One thread waits; stop() from any.
std::unique_ptr<DesktopChanges> watch_x11_desktop_changes(const std::string& display_name);

}  // namespace hm

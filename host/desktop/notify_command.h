#pragma once

#include "core/command_table.h"
#include "platform/desktop_notifier.h"

namespace hm::desktop {

// Fills the handler of `notify` {title, body}: a notification on the desktop, answered true when
// the desktop took it. Without a notifier (serve mode) it answers false, and the page may use
// the browser's own notifications. `notifier` must outlive the table.
void install_notify_command(CommandTable& table, DesktopNotifier* notifier);

}  // namespace hm::desktop

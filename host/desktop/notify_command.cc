#include "desktop/notify_command.h"

namespace hm::desktop {

void install_notify_command(CommandTable& table, DesktopNotifier* notifier) {
  (void)table.set_handler("notify", [notifier](const Args& args) -> Result<Json> {
    if (notifier == nullptr) return Json(false);
    return Json(notifier->notify(args.text("title"), args.optional_text("body").value_or("")));
  });
}

}  // namespace hm::desktop

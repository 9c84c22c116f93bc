#include "desktop/usage_commands.h"

namespace hm::desktop {

void install_usage_commands(CommandTable& table, UsageStore& store) {
  // The answer is a text holding the JSON array; the UI parses it itself.
  (void)table.set_handler("usage_list", [&store](const Args& args) -> Result<Json> {
    return Json(store.list_json(args.integer("since")));
  });
  (void)table.set_handler("usage_clear", [&store](const Args& args) -> Result<Json> {
    store.clear_since(args.integer("since"));
    return Json(nullptr);
  });
}

}  // namespace hm::desktop

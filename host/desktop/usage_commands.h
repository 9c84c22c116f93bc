#pragma once

#include "core/command_table.h"
#include "desktop/usage_store.h"

namespace hm::desktop {

// Fills the handlers of `usage_list` and `usage_clear`. `store` must outlive `table`'s use.
void install_usage_commands(CommandTable& table, UsageStore& store);

}  // namespace hm::desktop

#pragma once

#include "core/command_table.h"

namespace hm {

// Adds every command the UI may call, with its argument schema and no handler yet. A row without a
// handler fails with "尚未实现：" + its name; each subsystem fills its handlers with set_handler.
void add_command_rows(CommandTable& table);

}  // namespace hm

#pragma once

#include "core/command_table.h"
#include "desktop/desk_windows.h"

namespace hm::desktop {

// Fills the handlers of drag_begin, drag_end and the show and hide commands of the pet and the
// card. Each answers at once (drag_begin with its boolean, the others with null); `desk` must
// outlive the table.
void install_desk_commands(CommandTable& table, DeskWindows& desk);

}  // namespace hm::desktop

#pragma once

#include "core/command_table.h"
#include "platform/platform.h"

namespace hm::storage {

// Fills the handlers of state_load, state_revision, state_save, data_dir, open_dir and
// export_file.
// `platform` must outlive the table.
void install_storage_commands(CommandTable& table, Platform& platform);

}  // namespace hm::storage

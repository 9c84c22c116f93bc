#pragma once

#include <string_view>

#include "core/command_table.h"
#include "platform/clock.h"
#include "platform/system_paths.h"

namespace hm {

// Appends "[ms] message\n" to "debug.log" in the per-user folder. Never fails; one process-wide
// lock is held around each append so concurrent lines are never lost.
void log_message(const SystemPaths& paths, const Clock& clock, std::string_view message);

// Fills the handler of hm_log, which logs "[js] " + msg.
void install_log_command(CommandTable& table, const SystemPaths& paths, const Clock& clock);

}  // namespace hm

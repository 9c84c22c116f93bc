#pragma once

#include <functional>

#include "core/command_table.h"
#include "core/config.h"
#include "core/event_bus.h"
#include "platform/platform.h"

namespace hm {

// Fills update_current, build_info, update_check, update_download, update_install and net_request.
// update_download and net_request hold the command thread until they are done. After a
// successful update_install, `exit_process` runs on a thread of its own 400 ms after the answer.
// The referenced objects must outlive the table.
void install_net_commands(CommandTable& table, Platform& platform, EventBus& events,
                          const HostConfig& config, std::function<void()> exit_process);

}  // namespace hm

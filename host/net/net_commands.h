#pragma once

#include <functional>

#include "core/command_table.h"
#include "core/config.h"
#include "core/event_bus.h"
#include "net/installer_script.h"
#include "platform/platform.h"

namespace hm {

// How the new program is started after an update; asked when the update is installed.
using RestartPlan = std::function<net::Restart()>;

// Fills update_current, build_info, update_check, update_download, update_install and net_request.
// update_download and net_request hold the command thread until they are done. update_install
// has the new program started as `restart` says (without one: the desktop program, with no
// arguments); after it succeeded, `exit_process` runs on a thread of its own 400 ms after the
// answer. The referenced objects must outlive the table.
void install_net_commands(CommandTable& table, Platform& platform, EventBus& events,
                          const HostConfig& config, std::function<void()> exit_process,
                          RestartPlan restart = {});

}  // namespace hm

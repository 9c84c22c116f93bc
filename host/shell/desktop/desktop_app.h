#pragma once

#include "shell/bridge_ops.h"
#include "shell/host_app.h"

namespace hm {

// Runs the desktop program (GTK windows, web views, tray) until the user quits. Quitting ends the
// process with exit code 0 from the main thread, so this returns only when start-up failed, with
// a non-zero code after printing the reason. Arguments after argv[0] ("--autostart") change
// nothing and are not handed to GTK. `bridge` answers the pages' autostart and open_default
// operations; the pages' window_label is answered here.
int run_desktop(HostApp& app, BridgeOps& bridge, int argc, char** argv);

}  // namespace hm

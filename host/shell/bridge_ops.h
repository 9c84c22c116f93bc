#pragma once

#include <string_view>

#include "core/command_table.h"
#include "platform/autostart.h"
#include "platform/process_launcher.h"

namespace hm {

// Window-system facilities the pages use directly, beside the command table:
//   autostart_get → boolean; autostart_set {on: boolean} → null;
//   open_default {target: text} → boolean.
// Shared by both transports; the desktop transport adds window_label itself.
class BridgeOps {
 public:
  BridgeOps(Autostart& autostart, ProcessLauncher& launcher)
      : autostart_(autostart), launcher_(launcher) {}

  Result<Json> call(std::string_view name, const Json& args);

  // Opens an http, https, mailto or tel address, or an existing absolute path, with the
  // default program. Anything else is refused, so a page cannot start arbitrary handlers.
  bool open_default(const std::string& target);

 private:
  Autostart& autostart_;
  ProcessLauncher& launcher_;
};

// True for the schemes a link may open in the default program ("http:", "https:", "mailto:",
// "tel:").
bool is_openable_address(std::string_view target);

}  // namespace hm

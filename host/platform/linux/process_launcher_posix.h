#pragma once

#include "platform/process_launcher.h"

namespace hm {

// Starts a program in a new session, detached (double fork), with standard streams on /dev/null.
class PosixProcessLauncher final : public ProcessLauncher {
 public:
  bool launch_detached(const std::vector<std::string>& argv) override;
};

}  // namespace hm

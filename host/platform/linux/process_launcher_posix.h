#pragma once

#include "platform/process_launcher.h"

namespace hm {

// launch_detached: a new session, detached (double fork), standard streams on /dev/null.
// run: a child of this process with standard input and error on /dev/null and its output read
// through a pipe (at most 1 MiB is kept).
class PosixProcessLauncher final : public ProcessLauncher {
 public:
  bool launch_detached(const std::vector<std::string>& argv) override;
  std::optional<ProcessOutcome> run(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit) override;
};

}  // namespace hm

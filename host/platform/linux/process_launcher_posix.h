#pragma once

#include "platform/process_launcher.h"

namespace hm {

// launch_detached: a new session, detached (double fork), standard input on /dev/null, and
// standard output and error on /dev/null unless the output is kept.
// run: a child of this process with standard input and error on /dev/null and its output read
// through a pipe (at most 1 MiB is kept).
class PosixProcessLauncher final : public ProcessLauncher {
 public:
  std::optional<ProcessOutcome> run(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit) override;

 protected:
  bool detach(const std::vector<std::string>& argv, const DetachedLaunch& how) override;
};

}  // namespace hm

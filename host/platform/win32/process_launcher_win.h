#pragma once

#include <string>
#include <vector>

#include "platform/process_launcher.h"

namespace hm {

// CreateProcessW with CREATE_NO_WINDOW. argv[0] without a folder is looked up the way
// CreateProcessW looks up a program (".exe" added; the program's folder, the system folders,
// PATH). launch_detached inherits no handle (a program without a console has no output to keep);
// run gives the program only its three standard handles: NUL for input and error, a pipe for its
// output (at most 1 MiB is kept).
class WindowsProcessLauncher final : public ProcessLauncher {
 public:
  std::optional<ProcessOutcome> run(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit) override;

 protected:
  bool detach(const std::vector<std::string>& argv, const DetachedLaunch& how) override;
};

// The command line that hands `argv` (UTF-8) to a program unchanged, by the quoting rules the C
// runtime and CommandLineToArgvW split it with: an argument with white space or a quote (or an
// empty one) goes in double quotes, a quote inside takes a backslash, and backslashes before a
// quote or the closing quote are doubled.
std::wstring command_line_of(const std::vector<std::string>& argv);

}  // namespace hm

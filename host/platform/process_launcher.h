#pragma once

#include <string>
#include <vector>

namespace hm {

// Starts external programs from an argument vector, never through a shell, without waiting.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // argv[0] is the program (looked up on PATH when it has no slash). True when it was started.
  virtual bool launch_detached(const std::vector<std::string>& argv) = 0;
};

}  // namespace hm

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hm {

// What a program that ran to its end left behind.
struct ProcessOutcome {
  int exit_code = 0;   // -1 when it was ended by a signal or the time limit
  std::string output;  // its standard output
};

// The system program that opens a folder, a file or a web address with the user's default program.
#ifdef _WIN32
inline constexpr const char* kDefaultOpener = "explorer";
#else
inline constexpr const char* kDefaultOpener = "xdg-open";
#endif

// How a detached program starts, beyond its arguments.
struct DetachedLaunch {
  // "NAME=value" entries added to this process's environment for the program (a name given
  // replaces this process's value).
  std::vector<std::string> environment;
  // The program writes to this process's standard output and error instead of discarding them.
  bool keep_output = false;
};

// Starts external programs from an argument vector, never through a shell, without a console.
// argv[0] is the program (looked up on PATH when it has no slash).
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program and does not wait for it. True when it was started.
  bool launch_detached(const std::vector<std::string>& argv, const DetachedLaunch& how = {}) {
    if (argv.empty() || argv[0].empty()) return false;
    return detach(argv, how);
  }
  // Runs the program to its end, at most `limit` (then it is killed), with nothing on its
  // standard input and its standard error discarded. Nothing when it could not be started.
  virtual std::optional<ProcessOutcome> run(const std::vector<std::string>& argv,
                                            std::chrono::milliseconds limit) = 0;

 protected:
  // launch_detached's work, with a program named.
  virtual bool detach(const std::vector<std::string>& argv, const DetachedLaunch& how) = 0;
};

}  // namespace hm

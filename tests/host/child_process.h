#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hm::testing {

// A program started with an argument vector and an environment of its own, its standard output
// (or error) read through a pipe. Killed with SIGKILL and reaped when it is dropped while still
// running.
class ChildProcess {
 public:
  // Which output the pipe carries; the other one stays this process's own.
  enum class Piped { kStandardOutput, kStandardError };

  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               Piped piped = Piped::kStandardOutput);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of standard output without its line feed; nothing when the output ended or no
  // whole line came within `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  // Everything the pipe still brings until it ends or `timeout` passed.
  std::string read_rest(std::chrono::milliseconds timeout);

  // Waits for the process to end; its exit code, or -1 when it was killed by a signal or still
  // runs after `timeout`.
  int wait_for_exit(std::chrono::milliseconds timeout);

  // SIGKILL, then waits until the process is gone. Does nothing once it was reaped.
  void kill_now();

 private:
  // Appends what the pipe brings next; false when it ended or `deadline` passed.
  bool read_more(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string pending_;  // output read past the last line handed out
};

// The environment of this process without the entries whose name is in `dropped`, followed by
// `added` ("NAME=value").
std::vector<std::string> environment_without(const std::vector<std::string>& dropped,
                                             const std::vector<std::string>& added);

}  // namespace hm::testing

#pragma once

// Test support: a child process with its standard output and error captured, optionally run as
// another user (PostgreSQL refuses to run as root).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::sync::testing {

struct RunAs {
  uid_t uid;
  gid_t gid;
};

struct ChildOptions {
  std::vector<std::string> argv;
  std::optional<std::filesystem::path> cwd;
  std::optional<RunAs> user;
  std::vector<std::string> extra_env;  // "NAME=value", added to this process's environment
  // Standard error appended to this file instead of captured: for a child that may write more
  // than a pipe holds while nobody reads it.
  std::optional<std::filesystem::path> errors_to;
};

// Options that only name the program and its arguments.
inline ChildOptions command(std::vector<std::string> argv,
                            std::optional<std::filesystem::path> cwd = std::nullopt) {
  ChildOptions options;
  options.argv = std::move(argv);
  options.cwd = std::move(cwd);
  return options;
}

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  // Kills the child (SIGKILL) if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads until a line of standard output starts with `prefix`; answers the rest of that line, or
  // nothing when the child ended or the time ran out first.
  std::optional<std::string> wait_for_line(std::string_view prefix,
                                           std::chrono::milliseconds timeout);
  // Waits for the exit, reading the output meanwhile: the exit code, or -1 (killed, timed out).
  int wait(std::chrono::milliseconds timeout);
  void terminate();

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // Reads whatever arrives within `timeout`; false once both streams are closed.
  bool read_some(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

struct Finished {
  int code;
  std::string out;
  std::string err;
};

// Runs a command to its end (at most `timeout`).
Finished run_to_end(const ChildOptions& options,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace hm::sync::testing

#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace hm::testing {

// A new, empty folder under the system temp folder named `name` and a random number.
std::filesystem::path fresh_folder(const char* name);

// A copy of the built hmdesktop in a fresh folder of its own, started in serve mode with its
// per-user folder under the same folder, so every run is a new installation. Started again on
// the same `root`, it is the same installation started once more.
class ServedHost {
 public:
  // Copies the executable into `root`/app and starts `hmdesktop --serve --port PORT` with
  // XDG_CONFIG_HOME=`root`/config plus `extra_env` ("NAME=value"); waits for its address.
  ServedHost(const std::filesystem::path& executable, const std::filesystem::path& root,
             const std::vector<std::string>& extra_env = {}, int port = 0);
  ~ServedHost();
  ServedHost(const ServedHost&) = delete;
  ServedHost& operator=(const ServedHost&) = delete;

  // The same, without waiting for the address: the process is still starting.
  static std::unique_ptr<ChildProcess> start(const std::filesystem::path& executable,
                                             const std::filesystem::path& root,
                                             const std::vector<std::string>& extra_env = {},
                                             int port = 0);

  pid_t pid() const { return process_->pid(); }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::filesystem::path& app_dir() const { return app_dir_; }
  const std::filesystem::path& config_home() const { return config_home_; }

  // Waits for the process to end; its exit code, or -1 when it was killed or still runs after
  // `timeout_ms`.
  int wait_for_exit(int timeout_ms);
  // The next line on the host's standard output, which programs it started may share.
  std::optional<std::string> read_line(int timeout_ms) {
    return process_->read_line(std::chrono::milliseconds(timeout_ms));
  }
  // SIGKILL, and waits until the process is gone.
  void kill_now() { process_->kill_now(); }

  // Starts the copy again as a second process with `args` and waits up to `timeout_ms` for it to
  // end; its exit code (-1 when it had to be killed) and what it wrote to standard error.
  std::pair<int, std::string> run_again(const std::vector<std::string>& args, int timeout_ms);

  // The same for the installation under `root` (made like the constructor's when new).
  static std::pair<int, std::string> run_to_end(const std::filesystem::path& executable,
                                                const std::filesystem::path& root,
                                                const std::vector<std::string>& args,
                                                int timeout_ms);

 private:
  // Copies the executable into `root`/app (once) and makes the per-user folder; its path there.
  static std::filesystem::path install(const std::filesystem::path& executable,
                                       const std::filesystem::path& root);
  static std::vector<std::string> environment(const std::filesystem::path& root,
                                              const std::vector<std::string>& extra_env);
  static std::pair<int, std::string> run(const std::vector<std::string>& argv,
                                         const std::vector<std::string>& env, int timeout_ms);

  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  std::string token_;
  std::filesystem::path app_dir_;
  std::filesystem::path config_home_;
  std::vector<std::string> env_;
};

}  // namespace hm::testing

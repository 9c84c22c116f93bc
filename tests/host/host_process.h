#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hm::testing {

// A copy of the built hmdesktop in a fresh folder of its own, started in serve mode with its
// per-user folder under the same folder, so every run is a new installation.
class ServedHost {
 public:
  // Copies the executable into `root`/app and starts `hmdesktop --serve --port 0` with
  // XDG_CONFIG_HOME=`root`/config plus `extra_env` ("NAME=value").
  ServedHost(const std::filesystem::path& executable, const std::filesystem::path& root,
             const std::vector<std::string>& extra_env = {});
  ~ServedHost();
  ServedHost(const ServedHost&) = delete;
  ServedHost& operator=(const ServedHost&) = delete;

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  const std::filesystem::path& app_dir() const { return app_dir_; }
  const std::filesystem::path& config_home() const { return config_home_; }

  // Waits for the process to end; its exit code, or -1 when it was killed or still runs after
  // `timeout_ms`.
  int wait_for_exit(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::filesystem::path app_dir_;
  std::filesystem::path config_home_;
};

}  // namespace hm::testing

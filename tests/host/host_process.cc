#include "host_process.h"

#include <chrono>
#include <stdexcept>

namespace hm::testing {

namespace fs = std::filesystem;

std::unique_ptr<ChildProcess> ServedHost::start(const fs::path& executable, const fs::path& root,
                                                const std::vector<std::string>& extra_env) {
  const fs::path app_dir = root / "app";
  const fs::path config_home = root / "config";
  fs::create_directories(app_dir);
  fs::create_directories(config_home);
  const fs::path copy = app_dir / "hmdesktop";
  fs::copy_file(executable, copy, fs::copy_options::update_existing);

  std::vector<std::string> added = {"XDG_CONFIG_HOME=" + config_home.string()};
  added.insert(added.end(), extra_env.begin(), extra_env.end());
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{copy.string(), "--serve", "--port", "0"},
      environment_without({"XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY"}, added));
}

ServedHost::ServedHost(const fs::path& executable, const fs::path& root,
                       const std::vector<std::string>& extra_env)
    : process_(start(executable, root, extra_env)),
      app_dir_(root / "app"),
      config_home_(root / "config") {
  // The first line is the address (at most 10 s).
  auto line = process_->read_line(std::chrono::seconds(10));
  const std::string text = line.value_or("");
  const std::string prefix = "HM_URL=http://127.0.0.1:";
  if (text.rfind(prefix, 0) != 0) throw std::runtime_error("no HM_URL line, got: " + text);
  const std::string rest = text.substr(prefix.size());
  port_ = std::stoi(rest);
  auto hash = rest.find("/#hmt=");
  if (hash == std::string::npos) throw std::runtime_error("no token in: " + text);
  token_ = rest.substr(hash + 6);
}

ServedHost::~ServedHost() = default;

int ServedHost::wait_for_exit(int timeout_ms) {
  return process_->wait_for_exit(std::chrono::milliseconds(timeout_ms));
}

}  // namespace hm::testing

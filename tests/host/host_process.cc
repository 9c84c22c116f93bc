#include "host_process.h"

#include <chrono>
#include <random>
#include <stdexcept>

namespace hm::testing {

namespace fs = std::filesystem;

fs::path fresh_folder(const char* name) {
  std::random_device seed;
  auto dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(seed()));
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> ServedHost::environment(const fs::path& root,
                                                 const std::vector<std::string>& extra_env) {
  std::vector<std::string> added = {"XDG_CONFIG_HOME=" + (root / "config").string()};
  added.insert(added.end(), extra_env.begin(), extra_env.end());
  return environment_without({"XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY"}, added);
}

fs::path ServedHost::install(const fs::path& executable, const fs::path& root) {
  fs::create_directories(root / "app");
  fs::create_directories(root / "config");
  const fs::path copy = root / "app" / "hmdesktop";
  fs::copy_file(executable, copy, fs::copy_options::update_existing);
  return copy;
}

std::unique_ptr<ChildProcess> ServedHost::start(const fs::path& executable, const fs::path& root,
                                                const std::vector<std::string>& extra_env,
                                                int port) {
  const fs::path copy = install(executable, root);
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{copy.string(), "--serve", "--port", std::to_string(port)},
      environment(root, extra_env));
}

ServedHost::ServedHost(const fs::path& executable, const fs::path& root,
                       const std::vector<std::string>& extra_env, int port)
    : process_(start(executable, root, extra_env, port)),
      app_dir_(root / "app"),
      config_home_(root / "config"),
      env_(environment(root, extra_env)) {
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

std::pair<int, std::string> ServedHost::run_again(const std::vector<std::string>& args,
                                                  int timeout_ms) {
  std::vector<std::string> argv = {(app_dir_ / "hmdesktop").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, env_, timeout_ms);
}

std::pair<int, std::string> ServedHost::run_to_end(const fs::path& executable, const fs::path& root,
                                                   const std::vector<std::string>& args,
                                                   int timeout_ms) {
  std::vector<std::string> argv = {install(executable, root).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, environment(root, {}), timeout_ms);
}

std::pair<int, std::string> ServedHost::run(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& env, int timeout_ms) {
  const auto limit = std::chrono::milliseconds(timeout_ms);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ChildProcess again(argv, env, ChildProcess::Piped::kStandardError);
  std::string text = again.read_rest(limit);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const int code = again.wait_for_exit(std::max(left, std::chrono::milliseconds(0)));
  return {code, text};
}

}  // namespace hm::testing

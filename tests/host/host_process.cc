#include "host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hm::testing {

namespace fs = std::filesystem;

ServedHost::ServedHost(const fs::path& executable, const fs::path& root,
                       const std::vector<std::string>& extra_env)
    : app_dir_(root / "app"), config_home_(root / "config") {
  fs::create_directories(app_dir_);
  fs::create_directories(config_home_);
  const fs::path copy = app_dir_ / "hmdesktop";
  fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
        entry.rfind("WAYLAND_DISPLAY=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("XDG_CONFIG_HOME=" + config_home_.string());
  for (const auto& e : extra_env) env.push_back(e);

  std::vector<std::string> argv = {copy.string(), "--serve", "--port", "0"};
  std::vector<char*> c_argv, c_env;
  for (auto& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  for (auto& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execve(c_argv[0], c_argv.data(), c_env.data());
    _exit(127);
  }
  close(out[1]);

  // Read until the HM_URL line arrives (at most 10 s).
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  const std::string prefix = "HM_URL=http://127.0.0.1:";
  auto at = text.find(prefix);
  if (at == std::string::npos) throw std::runtime_error("no HM_URL line, got: " + text);
  auto rest = text.substr(at + prefix.size());
  port_ = std::stoi(rest);
  auto hash = rest.find("/#hmt=");
  auto end = rest.find('\n');
  if (hash == std::string::npos) throw std::runtime_error("no token in: " + text);
  token_ = rest.substr(hash + 6, end - hash - 6);
}

int ServedHost::wait_for_exit(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

ServedHost::~ServedHost() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace hm::testing

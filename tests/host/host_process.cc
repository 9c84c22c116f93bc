#include "host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hm::testing {

namespace fs = std::filesystem;

namespace {

// Starts `argv` with `env`, its standard output and error going to `out` and `err` (-1: kept).
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int out, int err) {
  std::vector<char*> c_argv, c_env;
  for (auto& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  for (auto& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    execve(c_argv[0], c_argv.data(), c_env.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

fs::path fresh_folder(const char* name) {
  std::random_device seed;
  auto dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(seed()));
  fs::create_directories(dir);
  return dir;
}

ServedHost::ServedHost(const fs::path& executable, const fs::path& root,
                       const std::vector<std::string>& extra_env, int port)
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
  env_ = env;

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = spawn({copy.string(), "--serve", "--port", std::to_string(port)}, env, out[1], -1);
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

std::pair<int, std::string> ServedHost::run_again(const std::vector<std::string>& args,
                                                  int timeout_ms) {
  std::vector<std::string> argv = {(app_dir_ / "hmdesktop").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = spawn(argv, env_, null_out, err[1]);
  close(null_out);
  close(err[1]);
  std::string text;
  int status = 0;
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{err[0], POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buffer[512];
      ssize_t got = read(err[0], buffer, sizeof buffer);
      if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  for (;;) {
    char buffer[512];
    ssize_t got = read(err[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(err[0]);
  return {ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

ServedHost::~ServedHost() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace hm::testing

#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hm::testing {
namespace {

// The current environment with `overrides` ("NAME=value") replacing or adding entries.
std::vector<std::string> merged_env(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    auto eq = text.find('=');
    if (eq != std::string::npos) values[text.substr(0, eq)] = text;
  }
  for (const auto& text : overrides) values[text.substr(0, text.find('='))] = text;
  std::vector<std::string> out;
  for (auto& [name, text] : values) out.push_back(text);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int stdout_fd, int keep_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  (void)keep_fd;  // inherited as it is: it has no close-on-exec flag
  auto args = argv;
  auto envs = merged_env(env);
  auto arg_ptrs = pointers(args);
  auto env_ptrs = pointers(envs);
  pid_t pid = -1;
  if (posix_spawnp(&pid, arg_ptrs[0], &actions, nullptr, arg_ptrs.data(), env_ptrs.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  pid_t pid = spawn(argv, env, fds[1], -1);
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return out;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- Child ------------------------------------------------------------------------------------

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd)
    : pid_(spawn(argv, env, -1, keep_fd)) {
  if (pid_ <= 0) throw std::runtime_error("cannot start " + argv[0]);
}

Child::~Child() {
  if (pid_ > 0 && running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

Child& Child::operator=(Child&& other) noexcept {
  std::swap(pid_, other.pid_);
  std::swap(status_, other.status_);
  return *this;
}

bool Child::running() {
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

int Child::wait_for_exit(std::chrono::milliseconds timeout) {
  if (!wait_until([this] { return !running(); }, timeout)) return -1;
  if (status_ == -1 || !WIFEXITED(status_)) return -1;
  return WEXITSTATUS(status_);
}

// ---- XSession ---------------------------------------------------------------------------------

XSession::XSession() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                   "-nolisten", "tcp"},
                  {}, fds[1]);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb gave no display");
  display_ = ":" + number;
  window_manager_ = Child({"openbox", "--sm-disable"}, env());
  bool ready = wait_until(
      [this] {
        return x({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
               std::string::npos;
      },
      // A deadline, not a wait: on a machine loaded by other test runs openbox can take a while.
      std::chrono::seconds(30));
  if (!ready) throw std::runtime_error("openbox did not start within 30 s");
}

void XSession::screenshot(const std::string& name) const {
  const char* dir = std::getenv("HM_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  x({HM_X_SCREENSHOT, std::string(dir) + "/" + name + ".png"});
}

std::optional<std::uint32_t> XSession::pixel(const std::string& window_id, int x, int y) const {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(display_.c_str()),
                                                      &XCloseDisplay);
  if (!display) return std::nullopt;
  Window window = std::stoul(window_id, nullptr, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), window, &attributes) ||
      attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(display.get(), window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
  XDestroyImage(image);
  if (attributes.depth != 32) value |= 0xff000000U;
  return value;
}

}  // namespace hm::testing

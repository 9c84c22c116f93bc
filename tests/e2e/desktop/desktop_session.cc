#include "desktop_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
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

int parse_int(const std::string& text, const std::string& key) {
  std::smatch match;
  if (std::regex_search(text, match, std::regex(key + R"(\s*(-?\d+))"))) {
    return std::stoi(match[1]);
  }
  return 0;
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
      std::chrono::seconds(10));
  if (!ready) throw std::runtime_error("openbox did not start");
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

// ---- StatusNotifierBus ------------------------------------------------------------------------

StatusNotifierBus::StatusNotifierBus(const std::filesystem::path& watcher_binary,
                                     const std::filesystem::path& log)
    : log_(log) {
  auto socket = log.parent_path() / "bus";
  address_ = "unix:path=" + socket.string();
  daemon_ =
      Child({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_}, {});
  if (!wait_until([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10))) {
    throw std::runtime_error("dbus-daemon did not start");
  }
  watcher_ =
      Child({watcher_binary.string(), log.string()}, {"DBUS_SESSION_BUS_ADDRESS=" + address_});
  bool owned = wait_until(
      [this] {
        return call({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                     "--method", "org.freedesktop.DBus.NameHasOwner",
                     "org.kde.StatusNotifierWatcher"})
                   .find("true") != std::string::npos;
      },
      std::chrono::seconds(10));
  if (!owned) throw std::runtime_error("the watcher did not take its name");
}

std::optional<std::string> StatusNotifierBus::registered_item() const {
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("registered ", 0) == 0) return line.substr(11, line.find(' ', 11) - 11);
  }
  return std::nullopt;
}

std::string StatusNotifierBus::call(const std::vector<std::string>& gdbus_args) const {
  std::vector<std::string> argv{"gdbus", "call", "--session"};
  argv.insert(argv.end(), gdbus_args.begin(), gdbus_args.end());
  return capture(argv, {"DBUS_SESSION_BUS_ADDRESS=" + address_});
}

// ---- DesktopHost ------------------------------------------------------------------------------

DesktopHost::DesktopHost(const XSession& x, const std::filesystem::path& root,
                         const std::string& index_html, const std::vector<std::string>& extra_env,
                         bool fresh)
    : x_(x), root_(root) {
  namespace fs = std::filesystem;
  if (fresh) fs::remove_all(root);
  fs::create_directories(root / "app");
  fs::create_directories(root / "config");
  fs::create_directories(root / "pages");
  fs::copy_file(HM_BINARY, root / "app" / "hmdesktop", fs::copy_options::overwrite_existing);
  std::ofstream(root / "pages" / "index.html") << index_html;
  std::vector<std::string> env = x.env();
  env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  env.push_back("HM_ASSET_DIR=" + (root / "pages").string());
  env.push_back("DBUS_SESSION_BUS_ADDRESS=");  // no session bus unless the test gives one
  env.push_back("HM_OPEN_WINDOWS=");
  env.push_back("WAYLAND_DISPLAY=");
  for (const auto& e : extra_env) env.push_back(e);
  started_ = std::chrono::steady_clock::now();
  started_epoch_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  child_ = Child({(root / "app" / "hmdesktop").string()}, env);
}

std::filesystem::path DesktopHost::per_user_folder() const {
  return root_ / "config" / "cn.hemiao.hmdesktop";
}

std::string DesktopHost::debug_log() const {
  std::ifstream in(per_user_folder() / "debug.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool DesktopHost::log_has(const std::string& line_part) const {
  return debug_log().find(line_part) != std::string::npos;
}

bool DesktopHost::wait_for_log(const std::string& line_part,
                               std::chrono::milliseconds timeout) const {
  return wait_until([&] { return log_has(line_part); }, timeout);
}

std::optional<std::int64_t> DesktopHost::logged_after_ms(const std::string& line_part) const {
  std::istringstream lines(debug_log());
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(line_part) == std::string::npos) continue;
    std::smatch stamp;
    if (std::regex_search(line, stamp, std::regex(R"(^\[(\d+)\])"))) {
      return std::stoll(stamp[1]) - started_epoch_ms_;
    }
  }
  return std::nullopt;
}

XWindow DesktopHost::describe(const std::string& id) const {
  XWindow w;
  w.id = id;
  w.title = x_.x({"xdotool", "getwindowname", id});
  while (!w.title.empty() && w.title.back() == '\n') w.title.pop_back();
  std::string info = x_.x({"xwininfo", "-id", id});
  w.mapped = info.find("IsViewable") != std::string::npos;
  w.x = parse_int(info, "Absolute upper-left X:");
  w.y = parse_int(info, "Absolute upper-left Y:");
  w.width = parse_int(info, "Width:");
  w.height = parse_int(info, "Height:");
  w.depth = parse_int(info, "Depth:");
  return w;
}

std::map<std::string, XWindow> DesktopHost::windows() const {
  std::map<std::string, XWindow> out;
  std::istringstream ids(x_.x({"xdotool", "search", "--pid", std::to_string(child_.pid())}));
  std::string id;
  while (std::getline(ids, id)) {
    if (id.empty()) continue;
    XWindow w = describe(id);
    if (w.title.empty()) continue;
    ids_by_title_[w.title] = id;
    out[w.title] = w;
  }
  return out;
}

std::optional<XWindow> DesktopHost::window(const std::string& title) const {
  // The host's windows keep their X ids for the whole run, so one search finds each for good. A
  // search can come back short while another window is being destroyed, hence the retries.
  if (!ids_by_title_.count(title)) {
    wait_until([&] { return windows().count(title) > 0; }, std::chrono::seconds(3));
  }
  auto id = ids_by_title_.find(title);
  if (id == ids_by_title_.end()) return std::nullopt;
  XWindow w = describe(id->second);
  if (w.title != title) return std::nullopt;  // destroyed meanwhile
  return w;
}

std::string DesktopHost::property(const XWindow& window, const std::string& name) const {
  return x_.x({"xprop", "-id", window.id, name});
}

bool DesktopHost::mapped(const std::string& title) const {
  auto w = window(title);
  return w && w->mapped;
}

std::optional<std::chrono::milliseconds> DesktopHost::time_until_mapped(
    const std::string& title, std::chrono::milliseconds timeout) {
  if (!wait_until([&] { return mapped(title); }, timeout)) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               started_);
}

}  // namespace hm::testing

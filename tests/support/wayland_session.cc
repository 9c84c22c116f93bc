#include "wayland_session.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <system_error>

namespace hm::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// sway refuses to run as root; the tests then run it as "nobody", in a runtime folder of that
// user's (root reaches its sockets all the same).
constexpr uid_t kNobody = 65534;

bool on_path(const std::string& program) {
  return !capture({"sh", "-c", "command -v " + program}).empty();
}

std::string find_file(const fs::path& folder, const std::string& prefix,
                      const std::string& suffix = {}) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        name.find(".lock") == std::string::npos) {
      return it->path().string();
    }
  }
  return {};
}

fs::path fresh_runtime_folder() {
  static std::atomic<int> count{0};
  fs::path folder = fs::temp_directory_path() /
                    ("hm-wayland-" + std::to_string(getpid()) + "-" + std::to_string(count++));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

}  // namespace

WaylandSession::WaylandSession(Compositor compositor) : runtime_(fresh_runtime_folder()) {
  const bool sway = compositor == Compositor::kSway;
  const std::string program = sway ? "sway" : "weston";
  if (!on_path(program)) throw CompositorUnavailable(program + " is not installed");
  std::vector<std::string> argv;
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime_.string(),
                                  "WAYLAND_DISPLAY=", "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS="};
  if (sway) {
    const fs::path config = runtime_ / "sway.config";
    std::ofstream(config) << "output HEADLESS-1 resolution 1280x720\nxwayland disable\n";
    env.insert(env.end(),
               {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    argv = {"sway", "-c", config.string()};
    if (geteuid() == 0) {
      if (chown(runtime_.c_str(), kNobody, kNobody) != 0 ||
          chown(config.c_str(), kNobody, kNobody) != 0) {
        throw CompositorUnavailable("cannot hand the runtime folder to nobody");
      }
      argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
  } else {
    argv = {"weston", "--backend=headless-backend.so", "--socket=wayland-hm", "--no-config",
            "--idle-time=0"};
  }
  compositor_ = Child(argv, env);
  // A deadline, not a wait: on a machine loaded by other test runs start-up can take a while.
  const bool up = wait_until(
      [&] {
        socket_ = find_file(runtime_, "wayland-");
        if (sway) ipc_socket_ = find_file(runtime_, "sway-ipc.", ".sock");
        return !socket_.empty() && (!sway || !ipc_socket_.empty());
      },
      30s);
  if (!up) {
    throw CompositorUnavailable(program + (compositor_.running() ? " made no socket within 30 s"
                                                                 : " could not start here"));
  }
}

WaylandSession::~WaylandSession() {
  compositor_ = Child();
  std::error_code error;
  fs::remove_all(runtime_, error);
}

std::vector<std::string> WaylandSession::env() const {
  return {"XDG_RUNTIME_DIR=" + runtime_.string(), "WAYLAND_DISPLAY=" + socket_, "DISPLAY="};
}

std::string WaylandSession::swaymsg(const std::vector<std::string>& argv) const {
  std::vector<std::string> command = {"swaymsg", "-s", ipc_socket_};
  command.insert(command.end(), argv.begin(), argv.end());
  return capture(command);
}

std::unique_ptr<Child> WaylandSession::open_window(const std::string& app_id,
                                                   const std::string& title) const {
  static std::atomic<int> count{0};
  const fs::path ready = runtime_ / ("window-" + std::to_string(count++) + ".ready");
  auto window = std::make_unique<Child>(
      std::vector<std::string>{HM_WAYLAND_WINDOW, app_id, title, ready.string()}, env());
  std::error_code error;
  if (!wait_until([&] { return fs::file_size(ready, error) > 0 && !error; }, 30s)) {
    throw std::runtime_error("the window " + app_id + " did not show within 30 s");
  }
  return window;
}

}  // namespace hm::testing

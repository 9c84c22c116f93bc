#include "desktop_session.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "child_process.h"

namespace hm::testing {
namespace {

int parse_int(const std::string& text, const std::string& key) {
  std::smatch match;
  if (std::regex_search(text, match, std::regex(key + R"(\s*(-?\d+))"))) {
    return std::stoi(match[1]);
  }
  return 0;
}

}  // namespace

// ---- StatusNotifierBus ------------------------------------------------------------------------

StatusNotifierBus::StatusNotifierBus(const std::filesystem::path& watcher_binary,
                                     const std::filesystem::path& log, bool host_registered)
    : log_(log) {
  auto socket = log.parent_path() / "bus";
  address_ = "unix:path=" + socket.string();
  daemon_ =
      Child({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_}, {});
  if (!wait_until([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10))) {
    throw std::runtime_error("dbus-daemon did not start");
  }
  std::vector<std::string> argv{watcher_binary.string(), log.string()};
  if (!host_registered) argv.push_back("--no-host");
  watcher_ = Child(argv, {"DBUS_SESSION_BUS_ADDRESS=" + address_});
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
  env_ = env;
  started_ = std::chrono::steady_clock::now();
  started_epoch_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  child_ = Child({(root / "app" / "hmdesktop").string()}, env);
}

std::pair<int, std::string> DesktopHost::launch_again(const std::vector<std::string>& args,
                                                      std::chrono::milliseconds timeout) const {
  std::vector<std::string> argv{(root_ / "app" / "hmdesktop").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> replaced;
  for (const auto& entry : env_) replaced.push_back(entry.substr(0, entry.find('=')));
  ChildProcess again(argv, environment_without(replaced, env_),
                     ChildProcess::Piped::kStandardError);
  std::string err = again.read_rest(timeout);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return {again.wait_for_exit(std::max(left, std::chrono::milliseconds(0))), err};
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

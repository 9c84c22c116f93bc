#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_session.h"

namespace hm::testing {

// A private session bus with a stand-in StatusNotifier watcher on it; the bus socket sits beside
// `log`, where the watcher writes one "registered SENDER SERVICE" line per item. With
// `host_registered` false the watcher says no host (no panel showing the items) is there.
class StatusNotifierBus {
 public:
  explicit StatusNotifierBus(const std::filesystem::path& watcher_binary,
                             const std::filesystem::path& log, bool host_registered = true);
  const std::string& address() const { return address_; }
  // The bus name that registered an item, once one did.
  std::optional<std::string> registered_item() const;
  std::string call(const std::vector<std::string>& gdbus_args) const;

 private:
  std::string address_;
  Child daemon_;
  Child watcher_;
  std::filesystem::path log_;
};

struct XWindow {
  std::string id;
  std::string title;
  bool mapped = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
};

// A fresh installation of hmdesktop under `root`: the executable copied to root/app, the
// per-user folder under root/config, the test's pages in root/pages (served with HM_ASSET_DIR).
class DesktopHost {
 public:
  // `fresh` false keeps the per-user folder of an earlier run under the same root.
  DesktopHost(const XSession& x, const std::filesystem::path& root, const std::string& index_html,
              const std::vector<std::string>& extra_env = {}, bool fresh = true);

  std::chrono::steady_clock::time_point started() const { return started_; }
  // Milliseconds from start until the host logged a line holding `line_part`.
  std::optional<std::int64_t> logged_after_ms(const std::string& line_part) const;
  pid_t pid() const { return child_.pid(); }
  bool running() { return child_.running(); }
  int wait_for_exit(std::chrono::milliseconds timeout) { return child_.wait_for_exit(timeout); }

  // Starts the same installation once more with `args`, as the user would launch it again, and
  // waits up to `timeout` for that launch to end: its exit code (-1 when it had to be killed) and
  // what it wrote to standard error.
  std::pair<int, std::string> launch_again(const std::vector<std::string>& args,
                                           std::chrono::milliseconds timeout) const;

  std::filesystem::path per_user_folder() const;
  std::string debug_log() const;
  bool log_has(const std::string& line_part) const;
  bool wait_for_log(const std::string& line_part, std::chrono::milliseconds timeout) const;

  std::map<std::string, XWindow> windows() const;  // by title
  std::optional<XWindow> window(const std::string& title) const;
  bool mapped(const std::string& title) const;
  // xprop's text for one property of a window.
  std::string property(const XWindow& window, const std::string& name) const;
  // Time from start until `title` maps; nothing when it did not within `timeout`.
  std::optional<std::chrono::milliseconds> time_until_mapped(const std::string& title,
                                                             std::chrono::milliseconds timeout);

 private:
  XWindow describe(const std::string& id) const;

  const XSession& x_;
  std::filesystem::path root_;
  std::vector<std::string> env_;
  std::chrono::steady_clock::time_point started_;
  std::int64_t started_epoch_ms_ = 0;
  Child child_;
  mutable std::map<std::string, std::string> ids_by_title_;
};

// The test page served as index.html: `scenario` is a JavaScript object literal read by the
// page (see test_page.cc).
std::string test_page(const std::string& scenario);

}  // namespace hm::testing

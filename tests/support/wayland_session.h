#pragma once

// Test support for Wayland: a headless compositor (sway or weston from Debian) started for one
// test, with a runtime folder of its own, and client windows opened in it.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "x_session.h"

namespace hm::testing {

// Thrown where the compositor cannot start on this machine; the test skips with `what()`.
struct CompositorUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WaylandSession {
 public:
  enum class Compositor { kSway, kWeston };
  explicit WaylandSession(Compositor compositor);
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The compositor's socket as a full path (what WAYLAND_DISPLAY may hold).
  const std::string& socket() const { return socket_; }
  std::vector<std::string> env() const;
  // sway's IPC socket (sway only).
  const std::string& ipc_socket() const { return ipc_socket_; }
  // Runs swaymsg with `argv` and returns its output.
  std::string swaymsg(const std::vector<std::string>& argv) const;

  // Opens a window of `app_id` and `title` (tests/support/wayland_window.cc) and returns once it
  // is mapped; the window closes when the result goes.
  std::unique_ptr<Child> open_window(const std::string& app_id, const std::string& title) const;

 private:
  std::filesystem::path runtime_;
  std::string socket_;
  std::string ipc_socket_;
  Child compositor_;
};

}  // namespace hm::testing

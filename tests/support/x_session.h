#pragma once

// Test support for X11: child processes, polling and an Xvfb display with openbox.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hm::testing {

// Runs a program to its end and returns its standard output ("" when it could not start).
std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Polls `done` every 20 ms until it holds or `timeout` passes; true when it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// A child process that is killed (by its id) when the owner goes away.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        int keep_fd = -1);
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code, or -1 when it was killed by a signal or still runs after `timeout`.
  int wait_for_exit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// An Xvfb display with openbox on it, for one test.
class XSession {
 public:
  XSession();
  const std::string& display() const { return display_; }
  std::vector<std::string> env() const { return {"DISPLAY=" + display_}; }
  std::string x(const std::vector<std::string>& argv) const { return capture(argv, env()); }
  // Saves the screen as HM_SCREENSHOT_DIR/NAME.png when that variable names a folder.
  void screenshot(const std::string& name) const;
  // The pixel at (x, y) of a mapped window as 0xAARRGGBB, read from the window's own contents
  // (alpha is 0xff for a window without one); nothing when it cannot be read.
  std::optional<std::uint32_t> pixel(const std::string& window_id, int x, int y) const;

 private:
  Child server_;
  Child window_manager_;
  std::string display_;
};

}  // namespace hm::testing

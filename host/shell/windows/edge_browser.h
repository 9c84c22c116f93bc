#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace hm::windows {

// What an Edge application window shows and where.
struct AppWindow {
  std::string url;  // the page, with the token in its fragment
  int width = 0;    // the window's size in logical pixels
  int height = 0;
  std::optional<Point> position;  // its top-left corner, when it has a recorded one
};

// The arguments after the program that open `window` as an application window (no tabs, no
// address bar) of Edge with its own profile folder, so that every window of this program shares
// one browser process and one local storage, apart from the user's own Edge.
std::vector<std::string> edge_app_arguments(const AppWindow& window,
                                            const std::filesystem::path& profile);

// Where msedge.exe is: the App Paths entry Windows keeps for it, else its usual folders, else the
// bare name for a search of PATH.
std::filesystem::path find_edge();

// Starts Edge application windows and knows the processes it started (Edge hands a window to a
// running browser process of the same profile and ends; the browser process shows them all).
// Thread-safe.
class EdgeBrowser {
 public:
  EdgeBrowser(std::filesystem::path edge, std::filesystem::path profile);
  ~EdgeBrowser();
  EdgeBrowser(const EdgeBrowser&) = delete;
  EdgeBrowser& operator=(const EdgeBrowser&) = delete;

  // False when Edge could not be started.
  bool open(const AppWindow& window);
  // True for a process started here that still runs: its windows are this program's.
  bool owns(std::uint32_t pid) const;

 private:
  struct Process;
  std::filesystem::path edge_;
  std::filesystem::path profile_;
  mutable std::mutex mutex_;  // guards processes_
  std::vector<std::unique_ptr<Process>> processes_;
};

}  // namespace hm::windows

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// Where app ids are looked up: the desktop entries' folders ($XDG_DATA_HOME/applications, then
// each of $XDG_DATA_DIRS), the process table and the program search path.
struct AppIdRoots {
  std::vector<std::filesystem::path> applications;
  std::filesystem::path proc = "/proc";
  std::vector<std::filesystem::path> path;

  static AppIdRoots from_environment();
};

// The program behind a Wayland app id, as the X11 probe names a process by its executable.
struct AppProgram {
  std::string path;       // the executable, or the app id itself when nothing names one
  std::uint32_t pid = 0;  // a process running it, where one was found
};

// The program of a window: with the process known, its /proc/PID/exe; else the desktop entry
// named by the app id (its file name, case aside, or its StartupWMClass), whose TryExec or Exec
// program is found on the search path; else a running process whose executable or name is the
// app id (or its last dotted part); else the app id itself.
AppProgram program_for_app_id(std::string_view app_id, std::uint32_t pid, const AppIdRoots& roots);

// The program of a desktop entry's Exec or TryExec value: the first word that is not `env` or a
// variable assignment, unquoted; "flatpak" and "snap" launchers name no program (empty).
std::string program_of_exec(std::string_view exec);

// program_for_app_id with the answers for processes and desktop entries kept (at most 256, then
// forgotten at once), since a sample every ten seconds asks about the same few. One mutex: any
// thread.
class AppIdPrograms {
 public:
  explicit AppIdPrograms(AppIdRoots roots = AppIdRoots::from_environment())
      : roots_(std::move(roots)) {}
  AppProgram lookup(std::string_view app_id, std::uint32_t pid);

 private:
  AppIdRoots roots_;
  std::mutex mutex_;
  std::map<std::string, AppProgram, std::less<>> known_;
};

}  // namespace hm

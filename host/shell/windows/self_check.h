#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/win32/webview2_runtime.h"
#include "shell/windows/main_thread.h"
#include "shell/windows/webview_windows.h"

namespace hm::windows {

// What the self-check found, as the report prints it. Times are from the process's start.
struct SelfCheckFindings {
  std::string windows_version;
  std::string runtime_version;  // the runtime found, and where
  std::string browser_version;  // as the environment names itself
  StartTimes times;
  std::string transparency;  // the pet's, in words
  std::string bridge;        // the page-to-host round trip, in words
  std::string idle;          // CPU and memory while idle, in words
};

// The report's text: one finding a line, with the aims and the Linux program's figures beside.
std::string self_check_report(const SelfCheckFindings& findings);

// `hmdesktop.exe --self-check`, on a real Windows machine: once the hand-over has shown the main
// window, looks at whether the pet's window is transparent, times a command from the main page
// to the host and back, measures ten seconds of idle CPU and memory, writes the report to
// `report`, and calls `done` (which ends the program). Main thread; everything given must live
// until `done`.
void start_self_check(WebViewWindows& windows, const webview2::Runtime& runtime,
                      const std::string& browser_version, MainThread& main,
                      std::filesystem::path report, std::function<void()> done);

}  // namespace hm::windows

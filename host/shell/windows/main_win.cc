// hmdesktop.exe: the UI in windows of its own with an embedded WebView2 view, else (no usable
// runtime) in Edge application windows, both over serve mode, with the tray; with --serve,
// serve mode alone; with --self-check, the windows measured on this machine and a report.
#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/build_info.h"
#include "core/utf8_path.h"
#include "core/win32_text.h"
#include "platform/platform.h"
#include "platform/this_process.h"
#include "shell/host_app.h"
#include "shell/serve_mode.h"
#include "shell/single_copy.h"
#include "shell/windows/edge_browser.h"
#include "shell/windows/webview_app.h"
#include "shell/windows/windows_app.h"

namespace {

// The command line as UTF-8, whatever the system's code page.
std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(hm::win32::narrow(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  return arguments;
}

// A program without a console of its own writes to the console it was started from, if any;
// output to a file or a pipe needs nothing.
void attach_parent_console() {
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
}

// When this process started, on the steady clock: its creation time as the system has it.
std::chrono::steady_clock::time_point process_start() {
  const auto now = std::chrono::steady_clock::now();
  FILETIME created, exited, kernel, user, current;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return now;
  GetSystemTimePreciseAsFileTime(&current);
  auto ticks = [](FILETIME t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const auto age = std::chrono::microseconds((ticks(current) - ticks(created)) / 10);
  return now - std::min(age, std::chrono::microseconds(std::chrono::seconds(60)));
}

// Takes "--self-check" out of the arguments; true when it was there.
bool take_self_check(std::vector<std::string>& arguments) {
  const auto before = arguments.size();
  std::erase(arguments, std::string("--self-check"));
  return arguments.size() != before;
}

}  // namespace

int main() {
  const auto started = process_start();
  attach_parent_console();
  std::vector<std::string> arguments = utf8_arguments();
  const bool self_check = take_self_check(arguments);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  hm::Options options = hm::parse_options(static_cast<int>(argv.size()), argv.data());
  if (auto code = hm::answer_early_options(options)) return *code;

  hm::NativePlatform native;
  if (options.serve) {
    hm::HostApp app(native.platform(), &native.foreground_probe(), &native.wallpaper());
    auto claimed =
        hm::claim_data_folder_of(app, native.single_instance(), hm::InstanceMode::kServe);
    if (claimed.exit_code) return *claimed.exit_code;
    return hm::run_serve(app, native, options);
  }
  // Edge keeps this program's profile (its local storage among it) in the per-user folder.
  const auto folder = native.platform().paths.per_user_folder().value_or(
      native.platform().paths.temp_dir() / hm::kAppId);
  const auto report = folder / "self-check.txt";
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    hm::HostApp app(native.platform(), &native.foreground_probe(), &native.wallpaper());
    app.use_notifier(&native.notifier());
    hm::windows::WebViewStart start{options.port, started, std::nullopt};
    if (self_check) start.self_check_report = report;
    auto ran = hm::windows::run_webview_desktop(app, native, start);
    if (ran) return ran.value();
    if (self_check) {
      // Without a usable runtime there is nothing to measure: the report says why.
      std::error_code ignored;
      std::filesystem::create_directories(folder, ignored);
      const std::string text = std::string(hm::kProductName) + " self-check, version " +
                               hm::kVersion + "\nWebView2 runtime: unavailable: " + ran.error() +
                               "\n(the program shows its windows in Microsoft Edge instead)\n";
      (void)hm::write_file_atomically(report, text);
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 2;
    }
  }
  hm::windows::EdgeBrowser browser(hm::windows::find_edge(), folder / "edge");
  hm::windows::OwnWindowsProbe probe(native.foreground_probe(), browser, hm::this_process_id());
  hm::HostApp app(native.platform(), &probe, &native.wallpaper());
  app.use_notifier(&native.notifier());
  // One copy per data folder: a second launch hands over to the first (it shows its main window).
  auto claimed =
      hm::claim_data_folder_of(app, native.single_instance(), hm::InstanceMode::kDesktop);
  if (claimed.exit_code) return *claimed.exit_code;
  return hm::windows::run_windows_desktop(app, native, browser, options.port);
}

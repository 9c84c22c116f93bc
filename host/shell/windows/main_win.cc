// hmdesktop.exe: the UI in Edge application windows over serve mode, with the tray; with
// --serve, serve mode alone.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/utf8_path.h"
#include "platform/platform.h"
#include "platform/this_process.h"
#include "platform/win32/win32_text.h"
#include "shell/host_app.h"
#include "shell/serve_mode.h"
#include "shell/single_copy.h"
#include "shell/windows/edge_browser.h"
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

}  // namespace

int main() {
  attach_parent_console();
  std::vector<std::string> arguments = utf8_arguments();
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
  hm::windows::EdgeBrowser browser(hm::windows::find_edge(), folder / "edge");
  hm::windows::OwnWindowsProbe probe(native.foreground_probe(), browser, hm::this_process_id());
  hm::HostApp app(native.platform(), &probe, &native.wallpaper());
  // One copy per data folder: a second launch hands over to the first (it shows its main window).
  auto claimed =
      hm::claim_data_folder_of(app, native.single_instance(), hm::InstanceMode::kDesktop);
  if (claimed.exit_code) return *claimed.exit_code;
  return hm::windows::run_windows_desktop(app, native, browser, options.port);
}

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "core/result.h"
#include "platform/platform.h"
#include "shell/host_app.h"

namespace hm::windows {

struct WebViewStart {
  int port = 0;
  // When the process started, for the splash's first frame and the self-check.
  std::chrono::steady_clock::time_point process_start;
  // Write the self-check's report here and end, instead of running on.
  std::optional<std::filesystem::path> self_check_report;
};

// The Windows program with its windows of our own and an embedded WebView2 view in each: the
// splash is shown first, then the runtime is looked for. Fails with the reason when the runtime
// cannot be used (no runtime, too old, its DLL or entry point missing, its environment failed or
// did not come in time): the reason is then one line of the diagnostic log, the splash is gone,
// and the caller starts the Edge windows instead. Otherwise runs the message loop until the
// process ends and answers the exit code. Main thread, in a single-threaded COM apartment.
Result<int> run_webview_desktop(HostApp& app, NativePlatform& native, const WebViewStart& start);

}  // namespace hm::windows

#pragma once

#include "platform/platform.h"
#include "shell/host_app.h"
#include "shell/windows/edge_browser.h"

namespace hm::windows {

// The foreground probe of the Windows program: a window of the Edge processes that show this
// program's UI counts as this program's own, so the sampler never records it.
class OwnWindowsProbe final : public ForegroundProbe {
 public:
  OwnWindowsProbe(ForegroundProbe& probe, const EdgeBrowser& browser, std::uint32_t own_pid)
      : probe_(probe), browser_(browser), own_pid_(own_pid) {}
  ForegroundSample sample() override {
    ForegroundSample sample = probe_.sample();
    if (sample.pid != 0 && browser_.owns(sample.pid)) sample.pid = own_pid_;
    return sample;
  }

 private:
  ForegroundProbe& probe_;
  const EdgeBrowser& browser_;
  std::uint32_t own_pid_;
};

// The Windows program: the host in serve mode on the loopback interface, its UI in Edge
// application windows, the tray icon, the desk windows with the card keeper, the lifecycle
// commands. Runs the main thread's message loop until the process ends; answers the exit code.
int run_windows_desktop(HostApp& app, NativePlatform& native, EdgeBrowser& browser, int port);

}  // namespace hm::windows

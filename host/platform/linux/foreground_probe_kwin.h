#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foreground_probe.h"
#include "platform/linux/app_id_program.h"

namespace hm {

namespace dbus {
class Bus;
class LoopThread;
}  // namespace dbus

// The window in front on KDE Plasma: KWin tells no client, so this program loads a KWin script
// (scripts/kwin_foreground.js) into the session's KWin through org.kde.KWin /Scripting; the
// script calls Activated on this connection's object /cn/hemiao/hmdesktop/KWinReport whenever
// the active window or its caption changes. Only calls that come from the connection owning
// org.kde.KWin are believed. A sample reads the last report: the desktop file name (else the
// resource class) as the app id, the caption and the process id (this program's own windows
// carry its pid, so the sampler skips them). The script lives for the
// session's KWin only; the destructor unloads it.
class KWinForegroundProbe final : public ForegroundProbe {
 public:
  static constexpr const char* kPluginName = "cn.hemiao.hmdesktop.foreground";

  // Nothing when the session bus (`bus_address`, empty: the session's own) or KWin cannot be
  // reached, or KWin refuses the script. The script file is written in `script_folder`.
  static std::unique_ptr<KWinForegroundProbe> start(std::shared_ptr<AppIdPrograms> programs,
                                                    const std::filesystem::path& script_folder,
                                                    const std::string& bus_address = {});
  ~KWinForegroundProbe() override;

  ForegroundSample sample() override;
  ProbeStatus status() const override { return {"kwin-script", true, false}; }

 private:
  struct Report {
    bool known = false;
    std::string app_id;
    std::string resource_class;
    std::string caption;
    std::uint32_t pid = 0;
  };
  explicit KWinForegroundProbe(std::shared_ptr<AppIdPrograms> programs);
  // On the loop thread: takes a report when `sender` is KWin's connection.
  bool take_report(const std::string& sender, Report report);

  std::shared_ptr<AppIdPrograms> programs_;
  std::unique_ptr<dbus::Bus> bus_;
  std::unique_ptr<dbus::LoopThread> loop_;
  unsigned registration_ = 0;
  std::filesystem::path script_;
  std::mutex mutex_;  // guards report_ and kwin_
  Report report_;
  std::string kwin_;  // the unique name of org.kde.KWin's owner, as last looked up
};

}  // namespace hm

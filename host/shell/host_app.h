#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "core/command_runner.h"
#include "core/command_table.h"
#include "core/config.h"
#include "core/event_bus.h"
#include "desktop/activity_sampler.h"
#include "desktop/usage_store.h"
#include "net/net_commands.h"
#include "platform/desktop_notifier.h"
#include "platform/desktop_wallpaper.h"
#include "platform/foreground_probe.h"
#include "platform/platform.h"
#include "platform/single_instance.h"
#include "storage/placement_files.h"

namespace hm {

// What the lifecycle commands do; each mode (desktop, serve) fills these in.
struct LifecycleHooks {
  std::function<void()> app_ready;     // start the hand-over to the main window; returns at once
  std::function<void()> hide_main;     // hide the main window, errors ignored
  std::function<void()> quit;          // set the quitting flag and end the process with code 0
  std::function<void()> exit_process;  // end the process now with code 0 (after an update)
  // bring the main window to the front (a later launch handed over); any thread, returns at once.
  // None in serve mode.
  std::function<void()> show_main;
  // how the new program starts after an update; none: as the desktop program
  RestartPlan restart_after_update;
};

// The host's long-lived objects, shared by both transports. Built once in main().
class HostApp {
 public:
  // `probe` feeds the activity sampler; without one the sampler does not run. `wallpaper` is the
  // desktop the wallpaper commands set; without one they are not served.
  explicit HostApp(Platform& platform, ForegroundProbe* probe = nullptr,
                   DesktopWallpaper* wallpaper = nullptr);
  ~HostApp();

  Platform& platform() { return platform_; }
  const HostConfig& config() const { return config_; }
  CommandTable& table() { return table_; }
  EventBus& events() { return events_; }
  storage::PlacementFiles& placement() { return placement_; }
  std::chrono::steady_clock::time_point startup() const { return startup_; }

  // The quitting flag: false at start, set once, never cleared.
  bool quitting() const { return quitting_.load(); }
  bool begin_quit() { return !quitting_.exchange(true); }

  // The desktop's notification area that `notify` shows in (before install_commands); without
  // one, as in serve mode, `notify` answers false.
  void use_notifier(DesktopNotifier* notifier) { notifier_ = notifier; }
  // Fills every handler of the command table; the lifecycle rows use `hooks`.
  void install_commands(LifecycleHooks hooks);
  // The set-up steps both modes share: data directory, removal of the temporary files of writes
  // cut short in earlier runs, start-up backups, per-user folder and the activity sampler.
  void run_storage_setup();
  // What this copy, running in `own` mode, answers a later launch on its data folder; called on
  // the claim's thread. A desktop launch beside the desktop program brings its main window up.
  CopyAnswer answer_later_launch(InstanceMode own, InstanceMode asking);

  // Starts the command worker; call after install_commands. With `main`, the commands that touch
  // windows run on that loop (which must outlive the app).
  CommandRunner& start_runner(MainLoop* main = nullptr);
  CommandRunner& runner() { return *runner_; }

 private:
  Platform& platform_;
  std::chrono::steady_clock::time_point startup_;
  HostConfig config_;
  CommandTable table_;
  EventBus events_;
  storage::PlacementFiles placement_;
  std::atomic<bool> quitting_{false};
  std::mutex show_main_mutex_;  // guards show_main_
  std::function<void()> show_main_;
  ForegroundProbe* probe_;
  DesktopWallpaper* wallpaper_;
  DesktopNotifier* notifier_ = nullptr;
  desktop::UsageStore usage_;
  desktop::IdleDetection idle_;
  desktop::CategoryRules rules_;
  std::unique_ptr<desktop::ActivitySampler> sampler_;  // declared after usage_: stops first
  std::unique_ptr<CommandRunner> runner_;
};

}  // namespace hm

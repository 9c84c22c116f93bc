#include "shell/host_app.h"

#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "core/command_rows.h"
#include "desktop/notify_command.h"
#include "desktop/usage_commands.h"
#include "desktop/wallpaper.h"
#include "net/net_commands.h"
#include "net/update_client.h"
#include "platform/this_process.h"
#include "shell/diagnostic_log.h"
#include "storage/backups.h"
#include "storage/data_directory.h"
#include "storage/storage_commands.h"

namespace hm {

namespace {

CommandHandler run_hook(std::function<void()> hook) {
  return [hook = std::move(hook)](const Args&) -> Result<Json> {
    if (hook) hook();
    return Json(nullptr);
  };
}

// A write cut short by a kill leaves its temporary file behind, and nothing else ever removes it.
// Runs before the start-up backups, so their copies find the space those files took.
void remove_stale_temporary_files_of_earlier_runs(
    const SystemPaths& paths, const std::optional<std::filesystem::path>& database) {
  if (database) remove_stale_temporary_files(database->parent_path());
  if (auto folder = paths.per_user_folder()) remove_stale_temporary_files(*folder);
  remove_stale_temporary_files(paths.temp_dir() / net::kStagingFolder);
}

}  // namespace

HostApp::HostApp(Platform& platform, ForegroundProbe* probe, DesktopWallpaper* wallpaper)
    : platform_(platform),
      startup_(platform.clock.process_start()),
      config_(load_host_config(platform.paths.per_user_folder())),
      placement_(platform.paths),
      probe_(probe),
      wallpaper_(wallpaper),
      idle_(platform.idle) {
  add_command_rows(table_);
}

// The command thread goes first, then the sampler, while the store they use still exists.
HostApp::~HostApp() {
  runner_.reset();
  sampler_.reset();
}

void HostApp::install_commands(LifecycleHooks hooks) {
  {
    std::lock_guard lock(show_main_mutex_);
    show_main_ = std::move(hooks.show_main);
  }
  (void)table_.set_handler("app_ready", run_hook(std::move(hooks.app_ready)));
  (void)table_.set_handler("hide_main", run_hook(std::move(hooks.hide_main)));
  (void)table_.set_handler("quit_app", run_hook(std::move(hooks.quit)));
  install_log_command(table_, platform_.paths, platform_.clock);
  storage::install_storage_commands(table_, platform_);
  desktop::install_usage_commands(table_, usage_, idle_, probe_);
  desktop::install_notify_command(table_, notifier_);
  desktop::install_rule_commands(table_, usage_, rules_);
  if (wallpaper_ != nullptr) {
    desktop::install_wallpaper_commands(
        table_, {[this] { return storage::data_directory(platform_.paths); }, *wallpaper_,
                 platform_.clock});
  }
  install_net_commands(table_, platform_, events_, config_, std::move(hooks.exit_process),
                       std::move(hooks.restart_after_update));
}

CopyAnswer HostApp::answer_later_launch(InstanceMode own, InstanceMode asking) {
  if (quitting()) return CopyAnswer::kQuitting;
  if (own == InstanceMode::kServe) return CopyAnswer::kServe;
  if (asking == InstanceMode::kDesktop) {
    // Before the windows exist there is nothing to bring up: the start shows the main window.
    std::lock_guard lock(show_main_mutex_);
    if (show_main_) show_main_();
  }
  return CopyAnswer::kDesktop;
}

void HostApp::run_storage_setup() {
  auto database = storage::resolve_database_path(platform_.paths);
  remove_stale_temporary_files_of_earlier_runs(platform_.paths, database);
  if (database) storage::make_startup_backups(*database, platform_.clock);
  if (auto folder = platform_.paths.per_user_folder()) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (probe_ != nullptr && !sampler_) {
      sampler_ = desktop::start_activity_sampler(usage_, *folder, platform_.clock, *probe_,
                                                 this_process_id(), idle_, rules_);
    }
  }
}

CommandRunner& HostApp::start_runner(MainLoop* main) {
  if (!runner_) runner_ = std::make_unique<CommandRunner>(table_, main);
  return *runner_;
}

}  // namespace hm

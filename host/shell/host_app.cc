#include "shell/host_app.h"

#include <filesystem>
#include <system_error>

#include "net/net_commands.h"
#include "shell/command_rows.h"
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

}  // namespace

HostApp::HostApp(Platform& platform)
    : platform_(platform),
      startup_(platform.clock.monotonic()),
      config_(load_host_config(platform.paths)),
      placement_(platform.paths) {
  add_command_rows(table_);
}

void HostApp::install_commands(LifecycleHooks hooks) {
  (void)table_.set_handler("app_ready", run_hook(std::move(hooks.app_ready)));
  (void)table_.set_handler("hide_main", run_hook(std::move(hooks.hide_main)));
  (void)table_.set_handler("quit_app", run_hook(std::move(hooks.quit)));
  install_log_command(table_, platform_.paths, platform_.clock);
  storage::install_storage_commands(table_, platform_);
  install_net_commands(table_, platform_, events_, config_, std::move(hooks.exit_process));
}

void HostApp::run_storage_setup() {
  if (auto database = storage::resolve_database_path(platform_.paths)) {
    storage::make_startup_backups(*database, platform_.clock);
  }
  if (auto folder = platform_.paths.per_user_folder()) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
  }
}

CommandRunner& HostApp::start_runner() {
  if (!runner_) runner_ = std::make_unique<CommandRunner>(table_);
  return *runner_;
}

}  // namespace hm

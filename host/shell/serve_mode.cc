#include "shell/serve_mode.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "core/build_info.h"
#include "desktop/desk_commands.h"
#include "desktop/desk_windows.h"
#include "platform/no_window_system.h"
#include "platform/this_process.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desk_placement_files.h"
#include "shell/diagnostic_log.h"
#include "shell/serve_transport.h"

namespace hm {

Options parse_options(int argc, char** argv) {
  Options options;
  options.kept_token = take_environment_variable(kServeTokenVariable);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version") {
      options.version = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--serve") {
      options.serve = true;
    } else if (arg == "--autostart") {
      // Passed by the start-at-login entry; start-up is the same with or without it.
    } else if (arg == "--port" && i + 1 == argc) {
      options.error = "--port 需要 0 到 65535 之间的端口号";
    } else if (arg == "--port") {
      char* end = nullptr;
      long port = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || port < 0 || port > 65535) {
        options.error = "--port 需要 0 到 65535 之间的端口号";
      } else {
        options.port = static_cast<int>(port);
      }
    } else {
      options.error =
          "未知参数：" + arg + "（可用：--serve [--port N]、--version、--help、--autostart）";
    }
  }
  return options;
}

std::string version_line() {
  const BuildInfo& info = build_info();
  return std::string("hmdesktop ") + info.version + " (" + info.date + ", " + info.commit + ")";
}

std::optional<int> answer_early_options(const Options& options) {
  if (!options.error.empty()) {
    std::cerr << "hmdesktop: " << options.error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << version_line() << "\n";
    return 0;
  }
  return std::nullopt;
}

void exit_now() {
  std::cout.flush();
  std::_Exit(0);
}

int run_serve(HostApp& app, NativePlatform& native, const Options& options) {
  // The address line may go to a pipe whose reader has gone (the restart after an update writes
  // where the first start did): that must not end the host.
  ignore_broken_pipes();
  ServeTransport* serving = nullptr;  // set once bound, before any command can come
  LifecycleHooks hooks;
  hooks.app_ready = [] {};
  hooks.hide_main = [] {};
  hooks.quit = [&app] {
    app.begin_quit();
    // Leave the reply a moment to reach the page, then end the process.
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      exit_now();
    }).detach();
  };
  hooks.exit_process = [] { exit_now(); };
  hooks.restart_after_update = [&serving] {
    return net::Restart{{"--serve", "--port", std::to_string(serving->port())},
                        {std::string(kServeTokenVariable) + "=" + serving->token()},
                        true};
  };
  app.install_commands(std::move(hooks));
  // No desk windows here: their commands answer as for windows that do not exist, and the shows
  // and hides still switch the windows' settings.
  NoWindowSystem no_windows;
  desktop::DeskPlacementFiles placement(app.placement());
  Platform& platform = app.platform();
  desktop::DeskWindows desk(no_windows, placement, platform.clock,
                            [&platform](std::string_view message) {
                              log_message(platform.paths, platform.clock, message);
                            });
  desktop::install_desk_commands(app.table(), desk);
  app.run_storage_setup();
  app.start_runner();

  BridgeOps bridge(native.autostart(), native.platform().launcher);
  ServeTransport transport(app, bridge);
  if (options.kept_token && !transport.keep_token(*options.kept_token)) {
    std::cerr << "hmdesktop: " << kServeTokenVariable << " 不是本程序的令牌，改用新令牌。\n";
  }
  auto bound = transport.bind(options.port);
  if (!bound) {
    std::cerr << "hmdesktop: " << bound.error() << "\n";
    return 1;
  }
  serving = &transport;
  std::cout << "HM_URL=" << transport.address() << std::endl;
  transport.run();
  return 0;
}

}  // namespace hm

// hmdesktop: with a display the desktop program; without one, or with --serve, serve mode.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desktop_app.h"
#include "shell/host_app.h"
#include "shell/serve_transport.h"

namespace {

struct Options {
  bool version = false;
  bool serve = false;
  int port = hm::kDefaultServePort;
  std::string error;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version") {
      options.version = true;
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
      options.error = "未知参数：" + arg + "（可用：--serve [--port N]、--version、--autostart）";
    }
  }
  return options;
}

bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// Ends the process at once with code 0. Nothing is flushed by design: the UI has written every
// change already.
[[noreturn]] void exit_now() {
  std::cout.flush();
  _exit(0);
}

int run_serve(hm::HostApp& app, hm::NativePlatform& native, int port) {
  hm::LifecycleHooks hooks;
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
  app.install_commands(std::move(hooks));
  app.run_storage_setup();
  app.start_runner();

  hm::BridgeOps bridge(native.autostart(), native.platform().launcher);
  hm::ServeTransport transport(app, bridge);
  auto bound = transport.bind(port);
  if (!bound) {
    std::cerr << "hmdesktop: " << bound.error() << "\n";
    return 1;
  }
  std::cout << "HM_URL=" << transport.address() << std::endl;
  transport.run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse_options(argc, argv);
  if (!options.error.empty()) {
    std::cerr << "hmdesktop: " << options.error << "\n";
    return 2;
  }
  if (options.version) {
    std::cout << hm::kVersion << "\n";
    return 0;
  }

  hm::NativePlatform native;
  hm::HostApp app(native.platform(), &native.foreground_probe(), &native.wallpaper());
  if (!options.serve && !has_display()) {
    std::cerr << "hmdesktop: 没有图形显示（DISPLAY 和 WAYLAND_DISPLAY 都未设置），改用服务模式，"
                 "用浏览器打开下面的地址。\n";
    options.serve = true;
  }
  if (!options.serve) {
    hm::BridgeOps bridge(native.autostart(), native.platform().launcher);
    return hm::run_desktop(app, bridge, argc, argv);
  }
  return run_serve(app, native, options.port);
}

// hmdesktop: with a display the desktop program; without one, or with --serve, serve mode.
#include <cstdlib>
#include <iostream>

#include "platform/platform.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desktop_app.h"
#include "shell/host_app.h"
#include "shell/serve_mode.h"
#include "shell/single_copy.h"

namespace {

bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

}  // namespace

int main(int argc, char** argv) {
  hm::Options options = hm::parse_options(argc, argv);
  if (auto code = hm::answer_early_options(options)) return *code;

  hm::NativePlatform native;
  hm::HostApp app(native.platform(), &native.foreground_probe(), &native.wallpaper());
  if (!options.serve && !has_display()) {
    std::cerr << "hmdesktop: 没有图形显示（DISPLAY 和 WAYLAND_DISPLAY 都未设置），改用服务模式，"
                 "用浏览器打开下面的地址。\n";
    options.serve = true;
  }
  // One copy per data folder: a second desktop launch hands over to the first and ends.
  const hm::InstanceMode mode =
      options.serve ? hm::InstanceMode::kServe : hm::InstanceMode::kDesktop;
  hm::DataFolderClaim claimed = hm::claim_data_folder_of(app, native.single_instance(), mode);
  if (claimed.exit_code) return *claimed.exit_code;
  if (!options.serve) {
    app.use_notifier(&native.notifier());
    hm::BridgeOps bridge(native.autostart(), native.platform().launcher);
    return hm::run_desktop(app, bridge, argc, argv);
  }
  return hm::run_serve(app, native, options);
}

// The one place that chooses the native back end.
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/clock_linux.h"
#include "platform/linux/process_launcher_posix.h"
#include "platform/linux/system_paths_linux.h"
#include "platform/platform.h"

namespace hm {

NativePlatform::NativePlatform()
    : clock_(std::make_unique<SystemClock>()),
      paths_(std::make_unique<LinuxSystemPaths>()),
      launcher_(std::make_unique<PosixProcessLauncher>()),
      platform_(std::make_unique<Platform>(Platform{*clock_, *paths_, *launcher_})),
      autostart_(std::make_unique<XdgAutostart>(*paths_)) {}

NativePlatform::~NativePlatform() = default;

}  // namespace hm

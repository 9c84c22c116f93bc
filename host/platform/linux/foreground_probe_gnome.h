#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foreground_probe.h"
#include "platform/linux/app_id_program.h"
#include "platform/process_launcher.h"

namespace hm {

namespace dbus {
class BusHandle;
}

// The window in front on GNOME Shell under Wayland, which tells no program: this program ships a
// small GNOME Shell extension (scripts/gnome_foreground_*.js) that answers GetActive on the
// session bus name cn.hemiao.hmdesktop.Foreground. A sample is one call to it; the pid it
// answers names the program through /proc, the app id where there is none. While the extension
// does not answer, samples come from `fallback` (the X11 probe, which sees the programs that run
// through XWayland) and the status says the probe cannot see, offering the extension.
class GnomeShellForegroundProbe final : public ForegroundProbe {
 public:
  static constexpr const char* kExtensionUuid = "hmdesktop-foreground@hemiao.cn";

  // `extensions_folder` is where GNOME Shell looks for the user's extensions
  // ($XDG_DATA_HOME/gnome-shell/extensions); `launcher` runs gnome-shell, gnome-extensions and
  // gsettings for the installation.
  GnomeShellForegroundProbe(std::shared_ptr<dbus::BusHandle> bus,
                            std::shared_ptr<AppIdPrograms> programs,
                            std::unique_ptr<ForegroundProbe> fallback, ProcessLauncher& launcher,
                            std::filesystem::path extensions_folder);
  ~GnomeShellForegroundProbe() override;

  ForegroundSample sample() override;
  ProbeStatus status() const override;
  // Writes the extension (the form for the running GNOME Shell's version) into the extensions
  // folder and turns it on (gnome-extensions enable, else the shell's enabled-extensions
  // setting). GNOME Shell on Wayland loads new extensions at the next login.
  Result<std::string> install_helper() override;

 private:
  std::shared_ptr<dbus::BusHandle> bus_;
  std::shared_ptr<AppIdPrograms> programs_;
  std::unique_ptr<ForegroundProbe> fallback_;
  ProcessLauncher& launcher_;
  const std::filesystem::path extensions_folder_;
  std::atomic<bool> answered_{false};  // the extension answered the last sample
};

// The extension's files for GNOME Shell `major` (45 on: an ES module): extension.js and
// metadata.json.
struct GnomeExtensionFiles {
  std::string extension_js;
  std::string metadata_json;
};
GnomeExtensionFiles gnome_extension_files(int major);

// The major version in `gnome-shell --version` output ("GNOME Shell 46.0"); 0 when unreadable.
int gnome_shell_major(const std::string& version_output);

}  // namespace hm

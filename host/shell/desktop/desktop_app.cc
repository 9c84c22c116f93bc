#include "shell/desktop/desktop_app.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/system_paths.h"
#include "shell/desktop/desktop_shell.h"
#include "shell/diagnostic_log.h"

namespace hm {
namespace desktop {

namespace {

// Start-up memory is handed back this long after the page reported ready (past the hand-over).
constexpr guint kReleaseAfterReadyMs = 8000;

}  // namespace

GlibMainLoop& main_loop() {
  static GlibMainLoop loop;
  return loop;
}

void post_to_main(std::function<void()> task, guint delay_ms) {
  main_loop().post_after(std::chrono::milliseconds(delay_ms), std::move(task));
}

DesktopShell::DesktopShell(HostApp& app, BridgeOps& bridge)
    : app_(app),
      bridge_(bridge),
      desk_host_(
          app.placement(), app.platform().clock, [this](std::string_view message) { log(message); },
          [](std::function<void()> task) { post_to_main(std::move(task)); }),
      lifecycle_(
          *this, desk_host_.desk(), app.platform().clock, app.startup(),
          [](std::chrono::milliseconds delay, std::function<void()> task) {
            post_to_main(std::move(task), static_cast<guint>(delay.count()));
          },
          [this](std::string_view message) { log(message); }) {
  // Developer aids: serve the pages from a folder (files missing there come from the embedded
  // UI), and copy the pages' console to standard output.
  if (const char* dir = std::getenv("HM_ASSET_DIR"); dir != nullptr && *dir != '\0') {
    asset_dir_ = std::filesystem::path(dir);
  }
  if (const char* console = std::getenv("HM_WEB_CONSOLE")) web_console_ = *console == '1';
}

void DesktopShell::log(std::string_view message) {
  log_message(app_.platform().paths, app_.platform().clock, message);
}

void DesktopShell::install_handlers() {
  app_.install_commands(LifecycleHooks{
      .app_ready =
          [this] {
            post_to_main([this] { lifecycle_.app_ready(); });
            post_to_main([this] { release_start_up_memory(); }, kReleaseAfterReadyMs);
          },
      .hide_main = [this] { post_to_main([this] { put_main_away(); }); },
      .quit = [this] { post_to_main([this] { quit(); }); },
      .exit_process =
          [] {
            std::fflush(nullptr);
            std::_Exit(0);
          },
      .show_main = [this] { post_to_main([this] { show_main(); }); },
      .restart_after_update = {},  // the desktop program, with no arguments
  });
  desk_host_.install_commands(app_.table());
}

int DesktopShell::run(char* argv0) {
  install_handlers();
  app_.start_runner(&main_loop());

  // The web process inherits these. Only the pet is composited, and its few layers are painted
  // on the CPU (Skia), which holds about 18 MiB less than painting them through GL; where the
  // desktop has no GPU, Mesa's software rasteriser draws the pet's small frames with one thread
  // instead of one per core (a quarter less CPU a frame). A value the user set wins.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("LP_NUM_THREADS", "1", FALSE);
  g_set_prgname(kAppId);
  // The desk windows are placed and stacked through X11; on a Wayland session that is XWayland.
  gdk_set_allowed_backends("x11,*");
  GOwned<GtkApplication> gtk_app(gtk_application_new(kAppId, G_APPLICATION_NON_UNIQUE));
  g_signal_connect(gtk_app.get(), "activate", G_CALLBACK(&DesktopShell::on_activate), this);
  // GTK sees no argument of ours: "--autostart" changes nothing.
  char* gtk_argv[] = {argv0, nullptr};
  int status = g_application_run(G_APPLICATION(gtk_app.get()), 1, gtk_argv);
  if (status == 0) status = exit_status_;
  return status == 0 ? 1 : status;
}

// Sets the quitting flag and ends the process with code 0. The UI has already saved everything
// through its commands, so nothing is flushed but the standard streams.
void DesktopShell::quit() {
  app_.begin_quit();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace desktop

int run_desktop(HostApp& app, BridgeOps& bridge, int /*argc*/, char** argv) {
  desktop::DesktopShell shell(app, bridge);
  return shell.run(argv[0]);
}

}  // namespace hm

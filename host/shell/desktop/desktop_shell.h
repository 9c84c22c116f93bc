// The desktop program's shell: its GTK windows with their web views, the pages' transport, the
// tray and the start. One object for the process, made by run_desktop(); each part of it is
// defined in a file of its own beside this one:
//   desktop_app.cc     the run, the commands' lifecycle hooks and the quit
//   start_up.cc        the splash first, then the rest of the start
//   shell_windows.cc   making the windows and their views; window events and link clicks
//   page_scheme.cc     the pages served through the hm:// scheme
//   page_messages.cc   the pages' messages: commands and bridge operations, and their answers
//   tray_wiring.cc     the tray icon and what its menu items do
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desk_host.h"
#include "shell/desktop/glib_main_loop.h"
#include "shell/desktop/lifecycle.h"
#include "shell/desktop/tray.h"
#include "shell/desktop/window_table.h"
#include "shell/host_app.h"

namespace hm::desktop {

inline constexpr const char* kScheme = "hm";
inline constexpr const char* kOrigin = "hm://app";

// The GTK main loop as the command runner and the other threads see it.
GlibMainLoop& main_loop();

// Runs `task` on the GTK main loop after `delay_ms`. Safe from any thread.
void post_to_main(std::function<void()> task, guint delay_ms = 0);

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GOwned = std::unique_ptr<T, GObjectUnref>;

class DesktopShell final : public ShellWindows {
 public:
  DesktopShell(HostApp& app, BridgeOps& bridge);

  int run(char* argv0);

  // ShellWindows, main thread only.
  bool exists(std::string_view label) override { return find_widget(label) != nullptr; }
  std::optional<bool> visible(std::string_view label) override;
  void close(std::string_view label) override;
  void show_main() override;
  // True while a tray host shows the tray icon: the way back to a hidden main window.
  bool tray_shown() const { return tray_ != nullptr && tray_->shown(); }
  // Closing or hiding the main window: hidden into the tray, or minimised where no tray shows.
  void put_main_away();

 private:
  struct ShellWindow {
    DesktopShell* shell = nullptr;
    const WindowSpec* spec = nullptr;
    GtkWidget* window = nullptr;  // null once destroyed
    WebKitWebView* view = nullptr;
    std::uint64_t sink = 0;
    std::optional<Point> last_corner;
  };

  GtkWidget* find_widget(std::string_view label) const;
  void log(std::string_view message);

  // desktop_app.cc
  void install_handlers();
  void quit();

  // start_up.cc
  void set_up(GtkApplication* gtk_app);
  void finish_set_up(GtkApplication* gtk_app);
  void load_other_pages();
  void release_start_up_memory();
  static void on_activate(GtkApplication* gtk_app, gpointer self);
  static void on_splash_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_splash_draw(GtkWidget* widget, cairo_t* cr, gpointer self);

  // shell_windows.cc
  bool create_windows(GtkApplication* gtk_app);
  ShellWindow* new_window(GtkApplication* gtk_app, const WindowSpec& spec);
  // Gives the window its web view, in the process of `related` when there is one.
  void add_view(ShellWindow& w, WebKitWebView* related);
  WebKitSettings* new_view_settings(const WindowSpec& spec) const;
  void load_page(const ShellWindow& w);
  bool maybe_take_over_link(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer window);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer window);
  static void on_destroy(GtkWidget*, gpointer window);
  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer window);

  // page_scheme.cc
  void serve(WebKitURISchemeRequest* request);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);

  // page_messages.cc
  void handle_message(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
  Result<Json> bridge_operation(const ShellWindow& window, const std::string& name,
                                const Json& args);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer window);

  // tray_wiring.cc
  std::optional<std::filesystem::path> write_icon_file();
  bool build_tray();
  void tray_choice(std::string_view id);

  bool splash_painted_ = false;   // the splash's panel has had its first frame
  bool set_up_finished_ = false;  // the windows, the tray and the rest of the start are made
  HostApp& app_;
  BridgeOps& bridge_;
  DeskHost desk_host_;
  Lifecycle lifecycle_;
  std::optional<std::filesystem::path> asset_dir_;
  bool web_console_ = false;
  std::unique_ptr<WebKitFeature, decltype(&webkit_feature_unref)> hidden_timer_throttling_{
      nullptr, &webkit_feature_unref};
  GOwned<WebKitWebContext> context_;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  std::unique_ptr<Tray> tray_;
  GOwned<GdkPixbuf> icon_;
  bool other_pages_loaded_ = false;
  int exit_status_ = 0;
};

// The window icon, decoded from the PNG compiled into the program; null when it cannot be.
GdkPixbuf* load_window_icon();

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace hm::desktop

#include "shell/desktop/desktop_app.h"

#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "platform/system_paths.h"
#include "shell/bridge_ops.h"
#include "shell/desktop/desk_host.h"
#include "shell/desktop/desktop_rules.h"
#include "shell/desktop/glib_main_loop.h"
#include "shell/desktop/lifecycle.h"
#include "shell/desktop/tray.h"
#include "shell/desktop/window_table.h"
#include "shell/diagnostic_log.h"
#include "shell/embedded_assets.h"
#include "shell/page_config.h"

namespace hm {
namespace desktop {

// The application icon: its SVG text (for the tray's icon file) and the window icon rendered
// from it at build time as a 128 px PNG.
extern const char kIconSvg[];
extern const unsigned char kIconPng[];
extern const std::size_t kIconPngSize;

namespace {

constexpr const char* kScheme = "hm";
constexpr const char* kOrigin = "hm://app";
// Start-up memory is handed back this long after the page reported ready (past the hand-over).
constexpr guint kReleaseAfterReadyMs = 8000;
// The start goes on this long after the splash is shown even when its first frame never comes
// (a window manager that does not map it).
constexpr guint kSplashFrameWaitMs = 150;

// ---- main-loop hand-off ---------------------------------------------------------------------

GlibMainLoop& main_loop() {
  static GlibMainLoop loop;
  return loop;
}

// Runs `task` on the GTK main loop after `delay_ms`. Safe from any thread.
void post_to_main(std::function<void()> task, guint delay_ms = 0) {
  main_loop().post_after(std::chrono::milliseconds(delay_ms), std::move(task));
}

// Messages longer than this are read on the command worker: reading one of several megabytes
// would hold the windows.
constexpr std::size_t kReadOnMainLimit = 64 * 1024;

// ---- small GLib owners -----------------------------------------------------------------------

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GOwned = std::unique_ptr<T, GObjectUnref>;

// A page's pending answer. Created and answered on the main thread; the command thread only
// carries it, so every WebKit reference is released on the main thread by answer().
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(context != nullptr ? JSC_CONTEXT(g_object_ref(context)) : nullptr) {}
  ~PendingReply() { release(); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // `text` is the answer as JSON text (answer_text).
  void answer(const std::string& text) {
    if (reply_ == nullptr) return;
    JSCValue* js = context_ != nullptr ? jsc_value_new_from_json(context_, text.c_str()) : nullptr;
    if (js != nullptr) {
      webkit_script_message_reply_return_value(reply_, js);
      g_object_unref(js);
    } else {
      webkit_script_message_reply_return_error_message(reply_, text.c_str());
    }
    release();
  }

 private:
  void release() {
    if (reply_ != nullptr) webkit_script_message_reply_unref(reply_);
    if (context_ != nullptr) g_object_unref(context_);
    reply_ = nullptr;
    context_ = nullptr;
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// A request path inside `root`, or nothing when it would leave it.
std::optional<std::filesystem::path> path_inside(const std::filesystem::path& root,
                                                 std::string_view request_path) {
  std::filesystem::path relative = std::filesystem::path(request_path).relative_path();
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return root / relative;
}

GdkPixbuf* load_icon() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, kIconPng, kIconPngSize, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

// ---- the shell -------------------------------------------------------------------------------

class DesktopShell final : public ShellWindows {
 public:
  DesktopShell(HostApp& app, BridgeOps& bridge)
      : app_(app),
        bridge_(bridge),
        desk_host_(
            app.placement(), app.platform().clock,
            [this](std::string_view message) { log(message); },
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

  int run(char* argv0);

  // ShellWindows, main thread only.
  bool exists(std::string_view label) override { return find_widget(label) != nullptr; }
  std::optional<bool> visible(std::string_view label) override {
    GtkWidget* widget = find_widget(label);
    if (widget == nullptr) return std::nullopt;
    return gtk_widget_get_visible(widget) != FALSE;
  }
  void close(std::string_view label) override {
    if (GtkWidget* widget = find_widget(label)) gtk_window_close(GTK_WINDOW(widget));
  }
  void show_main() override {
    GtkWidget* widget = find_widget("main");
    if (widget == nullptr) return;
    gtk_widget_show(widget);
    gtk_window_deiconify(GTK_WINDOW(widget));
    gtk_window_present(GTK_WINDOW(widget));
  }
  // True while a tray host shows the tray icon: the way back to a hidden main window.
  bool tray_shown() const { return tray_ != nullptr && tray_->shown(); }
  // Closing or hiding the main window: hidden into the tray, or minimised where no tray shows.
  void put_main_away() {
    GtkWidget* widget = find_widget("main");
    if (widget == nullptr) return;
    if (close_action("main", false, tray_shown()) == CloseAction::kMinimise) {
      gtk_window_iconify(GTK_WINDOW(widget));
    } else {
      gtk_widget_hide(widget);
    }
  }

 private:
  struct ShellWindow {
    DesktopShell* shell = nullptr;
    const WindowSpec* spec = nullptr;
    GtkWidget* window = nullptr;  // null once destroyed
    WebKitWebView* view = nullptr;
    std::uint64_t sink = 0;
    std::optional<Point> last_corner;
  };

  GtkWidget* find_widget(std::string_view label) const {
    for (const auto& w : windows_) {
      if (w->spec->label == label) return w->window;
    }
    return nullptr;
  }

  void log(std::string_view message) {
    log_message(app_.platform().paths, app_.platform().clock, message);
  }

  void install_handlers();
  void set_up(GtkApplication* gtk_app);
  void finish_set_up(GtkApplication* gtk_app);
  bool create_windows(GtkApplication* gtk_app);
  ShellWindow* new_window(GtkApplication* gtk_app, const WindowSpec& spec);
  // Gives the window its web view, in the process of `related` when there is one.
  void add_view(ShellWindow& w, WebKitWebView* related);
  WebKitSettings* new_view_settings(const WindowSpec& spec) const;
  void load_page(const ShellWindow& w);
  void load_other_pages();
  std::optional<std::filesystem::path> write_icon_file();
  bool build_tray();
  void tray_choice(std::string_view id);
  void quit();

  void serve(WebKitURISchemeRequest* request);
  void handle_message(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
  Result<Json> bridge_operation(const ShellWindow& window, const std::string& name,
                                const Json& args);
  bool maybe_take_over_link(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  static void on_activate(GtkApplication* gtk_app, gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_splash_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_splash_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
  void release_start_up_memory();
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer window);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer window);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer window);
  static void on_destroy(GtkWidget*, gpointer window);
  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer window);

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

void DesktopShell::on_activate(GtkApplication* gtk_app, gpointer self) {
  static_cast<DesktopShell*>(self)->set_up(gtk_app);
}

void DesktopShell::set_up(GtkApplication* gtk_app) {
  g_application_hold(G_APPLICATION(gtk_app));
  // The splash's window comes first, its panel painted by the host, so the user sees the start
  // at once: WebKit's context takes about a tenth of a second to make, and the web process
  // about a quarter of a second more to draw the first page. The rest of the start follows the
  // panel's first frame (or a moment later when the window is not drawn).
  icon_.reset(load_icon());
  if (icon_) gtk_window_set_default_icon(icon_.get());
  for (const auto& spec : kWindowTable) {
    if (spec.label != "splash") continue;
    if (ShellWindow* splash = new_window(gtk_app, spec); splash->window != nullptr) {
      g_signal_connect(splash->window, "draw", G_CALLBACK(&DesktopShell::on_splash_draw), this);
      gtk_widget_show(splash->window);
    }
  }
  post_to_main([this, gtk_app] { finish_set_up(gtk_app); }, kSplashFrameWaitMs);
}

// Paints the splash page's panel (a rounded rectangle inset 6 px with the page's gradient)
// under the splash's view; the page draws the same panel over it once it has loaded.
gboolean DesktopShell::on_splash_draw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);
  const SplashPanel panel = splash_panel(width, height);
  cairo_new_sub_path(cr);
  const double x = panel.x, y = panel.y, w = panel.width, h = panel.height, r = panel.radius;
  cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* gradient =
      cairo_pattern_create_linear(panel.from.x, panel.from.y, panel.to.x, panel.to.y);
  for (const auto& stop : panel.stops) {
    cairo_pattern_add_color_stop_rgb(gradient, stop.offset, stop.red, stop.green, stop.blue);
  }
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  // Once this frame is on the screen, the start goes on.
  auto* shell = static_cast<DesktopShell*>(self);
  if (!shell->splash_painted_) {
    shell->splash_painted_ = true;
    GtkApplication* gtk_app = GTK_APPLICATION(gtk_window_get_application(GTK_WINDOW(widget)));
    post_to_main([shell, gtk_app] { shell->finish_set_up(gtk_app); });
  }
  return FALSE;
}

void DesktopShell::finish_set_up(GtkApplication* gtk_app) {
  if (set_up_finished_) return;
  set_up_finished_ = true;
  gdk_display_flush(gdk_display_get_default());  // the splash's frame first, then the long steps
  if (!create_windows(gtk_app)) {
    std::fprintf(stderr, "hmdesktop: 无法创建窗口\n");
    exit_status_ = 1;
    g_application_quit(G_APPLICATION(gtk_app));
    return;
  }
  // The window system looks for the windows over a connection of its own: the server must
  // have them before the first lookup.
  gdk_display_sync(gdk_display_get_default());
  app_.run_storage_setup();
  desk_host_.start();
  if (!build_tray()) {
    exit_status_ = 1;
    g_application_quit(G_APPLICATION(gtk_app));
    return;
  }
  lifecycle_.start_fail_safe();
  if (const char* names = std::getenv("HM_OPEN_WINDOWS")) lifecycle_.open_named(names);
}

bool DesktopShell::create_windows(GtkApplication* gtk_app) {
  WebKitWebsiteDataManager* data = nullptr;
  if (auto folder = app_.platform().paths.per_user_folder()) {
    std::string base = (*folder / "webview").string();
    std::string cache = (*folder / "webview-cache").string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  }
  context_.reset(data != nullptr ? webkit_web_context_new_with_website_data_manager(data)
                                 : webkit_web_context_new());
  if (data != nullptr) g_object_unref(data);
  if (!context_) return false;
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_.get(), kScheme, &DesktopShell::on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0) {
      hidden_timer_throttling_.reset(webkit_feature_ref(feature));
    }
  }
  webkit_feature_list_unref(features);

  // The splash first: its view starts the web process that every view shares, and its page
  // loads while the other windows are still being made. The other pages load once the splash's
  // has (parsing their script in the shared process would hold back the splash's first frame),
  // or after a second. A splash the user closed before this point is left out.
  WebKitWebView* first = nullptr;
  bool splash_loading = false;
  for (auto& w : windows_) {
    if (w->spec->label != "splash" || w->window == nullptr) continue;
    add_view(*w, nullptr);
    if (w->view == nullptr) return false;
    first = w->view;
    splash_loading = true;
    g_signal_connect(first, "load-changed", G_CALLBACK(&DesktopShell::on_splash_load), this);
    load_page(*w);
    post_to_main([this] { load_other_pages(); }, 1000);
  }
  for (const auto& spec : kWindowTable) {
    if (spec.label == "splash") continue;
    ShellWindow* w = new_window(gtk_app, spec);
    if (w->window == nullptr) return false;
    add_view(*w, first);
    if (w->view == nullptr) return false;
    if (first == nullptr) first = w->view;
  }
  if (!splash_loading) load_other_pages();
  return true;
}

WebKitSettings* DesktopShell::new_view_settings(const WindowSpec& spec) const {
  WebKitSettings* settings = webkit_settings_new();
  // Our pages change a few words a second: drawn without the compositor they cost far less CPU
  // and memory (it composites the whole window for every change, on the CPU where there is no
  // GPU). Only the pet keeps it, for its transparent edge (see WindowSpec::composited).
  if (!spec.composited) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // The desk windows and the hidden main window keep their reminder clocks on time.
  if (hidden_timer_throttling_) {
    webkit_settings_set_feature_enabled(settings, hidden_timer_throttling_.get(), FALSE);
  }
  if (web_console_) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  return settings;
}

DesktopShell::ShellWindow* DesktopShell::new_window(GtkApplication* gtk_app,
                                                    const WindowSpec& spec) {
  auto owned = std::make_unique<ShellWindow>();
  ShellWindow* w = owned.get();
  windows_.push_back(std::move(owned));
  w->shell = this;
  w->spec = &spec;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return w;
  GtkWindow* win = GTK_WINDOW(window);
  gtk_window_set_title(win, std::string(spec.title).c_str());
  gtk_window_set_decorated(win, spec.framed);
  gtk_window_set_resizable(win, spec.resizable);
  gtk_window_set_skip_taskbar_hint(win, !spec.taskbar_entry);
  gtk_window_set_skip_pager_hint(win, !spec.taskbar_entry);
  gtk_window_set_keep_above(win, spec.always_on_top);
  gtk_window_set_focus_on_map(win, spec.focus_on_show);
  gtk_window_set_accept_focus(win, spec.accepts_focus);
  if (spec.centred) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  if (spec.label == "splash") gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  if (spec.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
  }
  // The window has its size before its view comes (the splash is shown without one).
  if (spec.resizable) {
    gtk_window_set_default_size(win, spec.size.width, spec.size.height);
  } else {
    gtk_widget_set_size_request(window, spec.size.width, spec.size.height);
  }
  if (spec.minimum) {
    GdkGeometry hints{};
    hints.min_width = spec.minimum->width;
    hints.min_height = spec.minimum->height;
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  w->window = window;
  g_signal_connect(window, "delete-event", G_CALLBACK(&DesktopShell::on_delete), w);
  g_signal_connect(window, "destroy", G_CALLBACK(&DesktopShell::on_destroy), w);
  if (spec.label == "pet" || spec.label == "deskcard") {
    g_signal_connect(window, "configure-event", G_CALLBACK(&DesktopShell::on_configure), w);
  }
  gtk_application_add_window(gtk_app, win);
  return w;
}

void DesktopShell::add_view(ShellWindow& w, WebKitWebView* related) {
  const WindowSpec& spec = *w.spec;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "hm", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::hm",
                   G_CALLBACK(&DesktopShell::on_message), &w);
  GOwned<WebKitSettings> settings(new_view_settings(spec));
  // Every window shows only our own pages, so they all share the first view's web process: one
  // process instead of one per window. The settings must be given here: a related view's page
  // exists in that process from the start and does not take a later change of its rendering mode.
  GtkWidget* view =
      related != nullptr
          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                    settings.get(), "user-content-manager", content, nullptr))
          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "settings",
                                    settings.get(), "user-content-manager", content, nullptr));
  g_object_unref(content);  // the view holds it
  if (view == nullptr) {
    gtk_widget_destroy(w.window);  // leaves w.window null: the start fails
    return;
  }
  w.view = WEBKIT_WEB_VIEW(view);

  GdkRGBA background{0, 0, 0, 0};
  if (spec.background) gdk_rgba_parse(&background, std::string(*spec.background).c_str());
  webkit_web_view_set_background_color(w.view, &background);

  gtk_container_add(GTK_CONTAINER(w.window), view);
  gtk_widget_show(view);
  // Realised now, so every window exists (with its title and size) from the start, hidden.
  gtk_widget_realize(w.window);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&DesktopShell::on_decide_policy), &w);

  // Events reach the page on the main loop; the sink itself only queues.
  ShellWindow* target = &w;
  w.sink = app_.events().subscribe([target](const std::string& name, const Json& payload) {
    post_to_main([target, script = event_script(name, payload)] {
      if (target->view == nullptr) return;
      const char* page = webkit_web_view_get_uri(target->view);
      if (page == nullptr || !is_app_page(page)) return;  // events are for our own pages only
      webkit_web_view_evaluate_javascript(target->view, script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    });
  });
}

void DesktopShell::load_page(const ShellWindow& w) {
  if (w.view == nullptr) return;
  std::string uri = std::string(kOrigin) + std::string(w.spec->page);
  webkit_web_view_load_uri(w.view, uri.c_str());
}

void DesktopShell::load_other_pages() {
  if (other_pages_loaded_) return;
  other_pages_loaded_ = true;
  for (const auto& w : windows_) {
    if (w->spec->label != "splash") load_page(*w);
  }
}

// Once the windows have settled after the hand-over: the host's start-up (the pages served, the
// splash's window gone) leaves freed heap behind that malloc keeps while the program sits idle.
void DesktopShell::release_start_up_memory() { malloc_trim(0); }

void DesktopShell::on_splash_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<DesktopShell*>(self)->load_other_pages();
}

// ---- pages -----------------------------------------------------------------------------------

void DesktopShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<DesktopShell*>(self)->serve(request);
}

// Every request is answered from its own request object, synchronously.
void DesktopShell::serve(WebKitURISchemeRequest* request) {
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path != nullptr && *raw_path != '\0' ? raw_path : "/";
  if (path == "/") path = "/index.html";

  GInputStream* stream = nullptr;
  gint64 size = 0;
  auto stream_text = [&stream, &size](const std::string& text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    size = static_cast<gint64>(text.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  };
  if (asset_dir_) {
    if (auto file = path_inside(*asset_dir_, path);
        file && std::filesystem::is_regular_file(*file)) {
      if (auto text = read_file(*file)) {
        stream_text(is_config_page(path) ? page_with_config(*text, app_.config()) : *text);
      }
    }
  }
  if (stream == nullptr) {
    if (auto asset = find_asset(path)) {
      if (is_config_page(path)) {
        stream_text(page_with_config(
            std::string_view(reinterpret_cast<const char*>(asset->data), asset->size),
            app_.config()));
      } else {
        size = static_cast<gint64>(asset->size);
        stream = g_memory_input_stream_new_from_data(asset->data, size, nullptr);
      }
    }
  }
  if (stream == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(mime_type_for(path)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// ---- transport -------------------------------------------------------------------------------

gboolean DesktopShell::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer window) {
  auto* w = static_cast<ShellWindow*>(window);
  w->shell->handle_message(*w, value, reply);
  return TRUE;
}

namespace {

std::string answer_text(const Result<Json>& outcome) {
  return answer_json(outcome).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Answers on the main loop; the answer's text is made on the thread that ran the command.
CommandRunner::Reply answer_on_main(std::shared_ptr<PendingReply> pending) {
  return [pending = std::move(pending)](const Result<Json>& outcome) {
    post_to_main([pending, text = answer_text(outcome)] { pending->answer(text); });
  };
}

// {kind: "cmd", ...}, looked at without reading the rest of the message.
bool is_command_message(JSCValue* value) {
  if (!jsc_value_is_object(value)) return false;
  JSCValue* kind = jsc_value_object_get_property(value, "kind");
  bool command = false;
  if (kind != nullptr && jsc_value_is_string(kind)) {
    gchar* text = jsc_value_to_string(kind);
    command = text != nullptr && std::strcmp(text, "cmd") == 0;
    g_free(text);
  }
  if (kind != nullptr) g_object_unref(kind);
  return command;
}

}  // namespace

void DesktopShell::handle_message(ShellWindow& window, JSCValue* value,
                                  WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const char* page = webkit_web_view_get_uri(window.view);
  if (page == nullptr || !is_app_page(page)) {
    pending->answer(answer_text(Failure{"只有本程序的页面可以调用宿主"}));
    return;
  }
  // NULL when the value cannot be written as JSON (a cycle, or nesting past the engine's limit).
  gchar* raw = jsc_value_to_json(value, 0);
  std::string text = raw != nullptr ? raw : "null";
  g_free(raw);
  if (text.size() > kReadOnMainLimit && is_command_message(value)) {
    // Read on the worker in its place among the commands, so that a save and a later load
    // still meet the disk in the order they were sent.
    app_.runner().submit_unread(
        [text = std::move(text)]() -> Result<CommandRunner::Call> {
          auto request = read_bridge_message(text);
          if (!request) return Failure{request.error()};
          if (request.value().kind != BridgeRequest::Kind::kCommand) {
            return Failure{"消息格式不对：kind 应为 cmd"};
          }
          return CommandRunner::Call{std::move(request.value().name),
                                     std::move(request.value().args)};
        },
        answer_on_main(pending));
    return;
  }
  auto request = read_bridge_message(text);
  if (!request) {
    pending->answer(answer_text(Failure{request.error()}));
    return;
  }
  if (request.value().kind == BridgeRequest::Kind::kBridge) {
    pending->answer(
        answer_text(bridge_operation(window, request.value().name, request.value().args)));
    return;
  }
  app_.runner().submit(request.value().name, std::move(request.value().args),
                       answer_on_main(pending));
}

Result<Json> DesktopShell::bridge_operation(const ShellWindow& window, const std::string& name,
                                            const Json& args) {
  if (name == "window_label") return Json(std::string(window.spec->label));
  if (name == "tray_shown") return Json(tray_shown());
  return bridge_.call(name, args);
}

// ---- window events ---------------------------------------------------------------------------

gboolean DesktopShell::on_delete(GtkWidget* widget, GdkEvent*, gpointer window) {
  auto* w = static_cast<ShellWindow*>(window);
  const bool tray_shown = w->spec->label != "main" || w->shell->tray_shown();
  switch (close_action(w->spec->label, w->shell->app_.quitting(), tray_shown)) {
    case CloseAction::kClose:
      return FALSE;
    case CloseAction::kMinimise:
      gtk_window_iconify(GTK_WINDOW(widget));
      return TRUE;
    case CloseAction::kHide:
      gtk_widget_hide(widget);
      return TRUE;
  }
  return TRUE;
}

void DesktopShell::on_destroy(GtkWidget*, gpointer window) {
  auto* w = static_cast<ShellWindow*>(window);
  w->shell->app_.events().unsubscribe(w->sink);
  w->window = nullptr;
  w->view = nullptr;
}

gboolean DesktopShell::on_configure(GtkWidget* widget, GdkEvent*, gpointer window) {
  auto* w = static_cast<ShellWindow*>(window);
  if (!gtk_widget_get_visible(widget)) return FALSE;
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  int scale = gtk_widget_get_scale_factor(widget);
  Point corner{x * scale, y * scale};
  if (w->last_corner != corner) {
    w->last_corner = corner;
    w->shell->desk_host_.desk().window_moved(w->spec->label, corner);
  }
  return FALSE;
}

gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer window) {
  return static_cast<ShellWindow*>(window)->shell->maybe_take_over_link(decision, type);
}

bool DesktopShell::maybe_take_over_link(WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return false;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  LinkClick click{
      .uri = uri != nullptr ? uri : "",
      .button = webkit_navigation_action_get_mouse_button(action),
      .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      .ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0,
      .meta_or_alt = (modifiers & (GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0,
  };
  if (!takes_over_link(click)) return false;
  webkit_policy_decision_ignore(decision);
  bridge_.open_default(std::string(click.uri));
  return true;
}

// ---- tray and quit ---------------------------------------------------------------------------

// The StatusNotifier host loads the icon by name from a folder, so the icon is kept as a file
// in the per-user folder.
std::optional<std::filesystem::path> DesktopShell::write_icon_file() {
  auto folder = app_.platform().paths.per_user_folder();
  if (!folder) return std::nullopt;
  auto dir = *folder / "icons";
  auto file = dir / (std::string(kAppId) + ".svg");
  if (read_file(file) == std::optional<std::string>(kIconSvg)) return dir;
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  if (!write_file_atomically(file, kIconSvg)) return std::nullopt;
  return dir;
}

bool DesktopShell::build_tray() {
  TrayActions actions{
      .choose = [this](std::string_view id) { tray_choice(id); },
      .show_main = [this] { show_main(); },
  };
  auto tray = Tray::create(std::move(actions), icon_.get(), write_icon_file(), kAppId);
  if (!tray) {
    std::fprintf(stderr, "hmdesktop: %s\n", tray.error().c_str());
    return false;
  }
  tray_ = std::move(tray).value();
  return true;
}

void DesktopShell::tray_choice(std::string_view id) {
  if (id == "show") {
    show_main();
  } else if (id == "card") {
    show_main();
    app_.events().broadcast("open-desk-card", nullptr);
  } else if (id == "pet") {
    desk_host_.desk().show(DeskWindow::kPet);
  } else if (id == "quit") {
    quit();
  }
}

// Sets the quitting flag and ends the process with code 0. The UI has already saved everything
// through its commands, so nothing is flushed but the standard streams.
void DesktopShell::quit() {
  app_.begin_quit();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace
}  // namespace desktop

int run_desktop(HostApp& app, BridgeOps& bridge, int /*argc*/, char** argv) {
  desktop::DesktopShell shell(app, bridge);
  return shell.run(argv[0]);
}

}  // namespace hm

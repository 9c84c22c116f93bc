// The windows and their web views, made from the window table; the windows' events and the
// link clicks that go to the system's default program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <string>

#include "shell/desktop/desktop_rules.h"
#include "shell/desktop/desktop_shell.h"

namespace hm::desktop {

GtkWidget* DesktopShell::find_widget(std::string_view label) const {
  for (const auto& w : windows_) {
    if (w->spec->label == label) return w->window;
  }
  return nullptr;
}

std::optional<bool> DesktopShell::visible(std::string_view label) {
  GtkWidget* widget = find_widget(label);
  if (widget == nullptr) return std::nullopt;
  return gtk_widget_get_visible(widget) != FALSE;
}

void DesktopShell::close(std::string_view label) {
  if (GtkWidget* widget = find_widget(label)) gtk_window_close(GTK_WINDOW(widget));
}

void DesktopShell::show_main() {
  GtkWidget* widget = find_widget("main");
  if (widget == nullptr) return;
  gtk_widget_show(widget);
  gtk_window_deiconify(GTK_WINDOW(widget));
  gtk_window_present(GTK_WINDOW(widget));
}

void DesktopShell::put_main_away() {
  GtkWidget* widget = find_widget("main");
  if (widget == nullptr) return;
  if (close_action("main", false, tray_shown()) == CloseAction::kMinimise) {
    gtk_window_iconify(GTK_WINDOW(widget));
  } else {
    gtk_widget_hide(widget);
  }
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

}  // namespace hm::desktop

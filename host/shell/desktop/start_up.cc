// The start: the splash's window first, its panel painted by the host, then the windows, the
// storage, the desk host and the tray once that panel is on the screen.
#include <gtk/gtk.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "shell/desktop/desktop_rules.h"
#include "shell/desktop/desktop_shell.h"

namespace hm::desktop {

namespace {

// The start goes on this long after the splash is shown even when its first frame never comes
// (a window manager that does not map it).
constexpr guint kSplashFrameWaitMs = 150;

}  // namespace

void DesktopShell::on_activate(GtkApplication* gtk_app, gpointer self) {
  static_cast<DesktopShell*>(self)->set_up(gtk_app);
}

void DesktopShell::set_up(GtkApplication* gtk_app) {
  g_application_hold(G_APPLICATION(gtk_app));
  // The splash's window comes first, its panel painted by the host, so the user sees the start
  // at once: WebKit's context takes about a tenth of a second to make, and the web process
  // about a quarter of a second more to draw the first page. The rest of the start follows the
  // panel's first frame (or a moment later when the window is not drawn).
  icon_.reset(load_window_icon());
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

void DesktopShell::load_other_pages() {
  if (other_pages_loaded_) return;
  other_pages_loaded_ = true;
  for (const auto& w : windows_) {
    if (w->spec->label != "splash") load_page(*w);
  }
}

void DesktopShell::on_splash_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<DesktopShell*>(self)->load_other_pages();
}

// Once the windows have settled after the hand-over: the host's start-up (the pages served, the
// splash's window gone) leaves freed heap behind that malloc keeps while the program sits idle.
void DesktopShell::release_start_up_memory() { malloc_trim(0); }

}  // namespace hm::desktop

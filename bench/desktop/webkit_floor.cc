// What WebKitGTK itself costs in the shape the desktop program uses, as a floor for its figures:
// one web context, three related views in three windows (a 1080 × 700 main window and a 372 × 560
// card painted on the CPU, a transparent 220 × 250 window drawn through the compositor), each
// showing a page of one line of text.
//   hm_webkit_floor [STEP_MS [WINDOW]]
// With STEP_MS, the page of WINDOW (main, card or pet; default all three) moves a small dot one
// pixel each STEP_MS milliseconds from a script timer, so the cost of one small repaint can be
// read from the CPU it takes. SIGUSR1 hides the main window (as the program's close button puts
// it in the tray), SIGUSR2 shows it again.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

struct Window {
  const char* title;
  int width, height;
  bool composited;
};

constexpr Window kWindows[] = {
    {"main", 1080, 700, false},
    {"card", 372, 560, false},
    {"pet", 220, 250, true},
};

std::string page(int step_ms, bool transparent) {
  std::string html =
      "<!doctype html><meta charset=utf-8><body style='margin:0;font:16px sans-serif;";
  html += transparent ? "background:transparent'>" : "background:#f4f8ef'>";
  html +=
      "<p style='margin:12px'>禾苗</p><div id=d style='position:absolute;left:40px;top:60px;"
      "width:8px;height:8px;border-radius:4px;background:#5a9'></div>";
  if (step_ms > 0) {
    html +=
        "<script>let x=0;setInterval(()=>{x=(x+1)%40;"
        "document.getElementById('d').style.transform='translateX('+x+'px)'}," +
        std::to_string(step_ms) + ")</script>";
  }
  return html;
}

gboolean hide_window(gpointer window) {
  gtk_widget_hide(GTK_WIDGET(window));
  return G_SOURCE_CONTINUE;
}

gboolean show_window(gpointer window) {
  gtk_widget_show(GTK_WIDGET(window));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  const int step_ms = argc > 1 ? std::atoi(argv[1]) : 0;
  const std::string moving = argc > 2 ? argv[2] : "";
  gtk_init(nullptr, nullptr);
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("LP_NUM_THREADS", "1", FALSE);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitWebView* first = nullptr;
  GtkWidget* main_window = nullptr;
  for (const Window& spec : kWindows) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (main_window == nullptr) main_window = window;
    gtk_window_set_title(GTK_WINDOW(window), (std::string("floor-") + spec.title).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
    if (spec.composited) {
      if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
      }
      gtk_widget_set_app_paintable(window, TRUE);
    }
    WebKitSettings* settings = webkit_settings_new();
    if (!spec.composited) {
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    GtkWidget* view = first != nullptr
                          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first,
                                                    "settings", settings, nullptr))
                          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                    "settings", settings, nullptr));
    g_object_unref(settings);
    if (first == nullptr) first = WEBKIT_WEB_VIEW(view);
    if (spec.composited) {
      GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    }
    webkit_web_view_load_html(
        WEBKIT_WEB_VIEW(view),
        page(moving.empty() || moving == spec.title ? step_ms : 0, spec.composited).c_str(),
        "about:blank");
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
  }
  g_unix_signal_add(SIGUSR1, hide_window, main_window);
  g_unix_signal_add(SIGUSR2, show_window, main_window);
  gtk_main();
  g_object_unref(context);
  return 0;
}

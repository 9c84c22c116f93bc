#include "shell/desktop/desk_host.h"

#include <gtk/gtk.h>

#include <atomic>
#include <map>
#include <utility>

#include "desktop/desk_commands.h"
#include "platform/platform.h"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/gdkx.h>

namespace hm::desktop {

// Does on the main loop, through GTK, what the window system asks of our own windows. GTK then
// knows each window's place and state, and draws what it shows.
class DeskHost::GtkToolkit final : public ToolkitWindows {
 public:
  explicit GtkToolkit(PostToMain post) : post_(std::move(post)) {}

  void place(WindowId window, Layer layer, std::optional<Point> top_left) override {
    post_([this, window, layer, top_left] {
      GtkWindow* win = find(window);
      if (win == nullptr) return;
      if (top_left) {
        // GTK places in its own (logical) pixels.
        const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
        gtk_window_move(win, top_left->x / scale, top_left->y / scale);
      }
      // A drag moves at 125 Hz: the layer is asked for only when it changes or when the call is
      // about the stacking alone.
      auto known = layers_.find(window);
      if (known != layers_.end() && known->second == layer && top_left) return;
      layers_[window] = layer;
      gtk_window_set_keep_above(win, layer == Layer::kTopmost);
      gtk_window_set_keep_below(win, layer == Layer::kBottom);
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(win))) {
        if (layer == Layer::kTopmost) {
          gdk_window_raise(gdk);
        } else {
          gdk_window_lower(gdk);
        }
      }
    });
  }

  // The desk windows are made not to take the focus when they are mapped.
  void show_without_focus(WindowId window) override {
    post_([this, window] {
      if (GtkWindow* win = find(window)) gtk_widget_show(GTK_WIDGET(win));
    });
  }

  void hide(WindowId window) override {
    post_([this, window] {
      if (GtkWindow* win = find(window)) gtk_widget_hide(GTK_WIDGET(win));
    });
  }

  std::optional<double> scale() const override {
    const int known = scale_.load();
    if (known <= 0) return std::nullopt;
    return known;
  }

  // Main loop only. GTK draws every window of a display at the primary monitor's scale on X11.
  void remember_scale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) scale_.store(gdk_monitor_get_scale_factor(monitor));
  }

 private:
  // Main loop only.
  static GtkWindow* find(WindowId window) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    GtkWindow* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(item->data));
      if (gdk != nullptr && gdk_x11_window_get_xid(gdk) == window) {
        found = GTK_WINDOW(item->data);
      }
    }
    g_list_free(toplevels);
    return found;
  }

  PostToMain post_;
  std::map<WindowId, Layer> layers_;  // main loop only
  std::atomic<int> scale_{0};         // 0 until remembered
};

DeskHost::DeskHost(const storage::PlacementFiles& files, const Clock& clock, Logger log,
                   PostToMain post)
    : toolkit_(std::make_unique<GtkToolkit>(std::move(post))),
      windows_(make_window_system(toolkit_.get())),
      placement_(files),
      clock_(clock),
      log_(std::move(log)),
      desk_(*windows_, placement_, clock_, log_) {}

DeskHost::~DeskHost() = default;

void DeskHost::install_commands(CommandTable& table) { install_desk_commands(table, desk_); }

void DeskHost::start() {
  if (keeper_) return;
  toolkit_->remember_scale();
  keeper_ =
      std::make_unique<CardKeeperThread>(*windows_, placement_, clock_, desk_.drag_state(), log_);
}

}  // namespace hm::desktop

#include "shell/desktop/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>
#include <utility>

namespace hm::desktop {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// One call on the session bus answering a single value of `type`; null on any failure.
GVariant* call_on_session_bus(const char* name, const char* path, const char* interface,
                              const char* method, GVariant* args, const GVariantType* type,
                              int timeout_ms) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    if (args != nullptr) g_variant_unref(g_variant_ref_sink(args));
    return nullptr;
  }
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name, path, interface, method, args, type,
                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
  g_object_unref(bus);
  g_clear_error(&error);
  return reply;
}

// True when some process owns the StatusNotifier watcher name on the session bus.
bool watcher_on_session_bus() {
  GVariant* reply = call_on_session_bus(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), 2000);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

// True when the watcher says a StatusNotifier host (a panel that shows the items) is registered.
// A watcher alone shows nothing: some desktops run one without any host.
bool status_notifier_host_registered() {
  GVariant* reply =
      call_on_session_bus(kWatcher, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                          "Get", g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"),
                          G_VARIANT_TYPE("(v)"), 500);
  if (reply == nullptr) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  const bool registered = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                          g_variant_get_boolean(value) != FALSE;
  if (value != nullptr) g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

class TrayBase : public Tray {
 public:
  explicit TrayBase(TrayActions actions) : actions_(std::move(actions)) {}
  ~TrayBase() override {
    if (menu_ != nullptr) {
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
    }
  }

  // Builds the four items; false when GTK could not create one.
  bool build_menu() {
    menu_ = gtk_menu_new();
    if (menu_ == nullptr) return false;
    g_object_ref_sink(menu_);
    for (const auto& item : kTrayItems) {
      GtkWidget* entry = gtk_menu_item_new_with_label(std::string(item.text).c_str());
      if (entry == nullptr) return false;
      // The identifiers are literals, so their data stays valid for the whole run.
      g_object_set_data(G_OBJECT(entry), "hm-item-id", const_cast<char*>(item.id.data()));
      g_signal_connect(entry, "activate", G_CALLBACK(&TrayBase::on_item), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }
    gtk_widget_show_all(menu_);
    return true;
  }

 protected:
  static void on_item(GtkMenuItem* entry, gpointer self) {
    auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "hm-item-id"));
    auto* tray = static_cast<TrayBase*>(self);
    if (id != nullptr && tray->actions_.choose) tray->actions_.choose(id);
  }

  TrayActions actions_;
  GtkWidget* menu_ = nullptr;
};

class StatusNotifierTray final : public TrayBase {
 public:
  using TrayBase::TrayBase;
  ~StatusNotifierTray() override {
    if (indicator_ != nullptr) g_object_unref(indicator_);
  }
  std::string_view kind() const override { return "status-notifier"; }
  bool shown() const override { return status_notifier_host_registered(); }

  bool build(const std::optional<std::filesystem::path>& icon_dir, const char* icon_name) {
    if (!build_menu()) return false;
    std::string dir = icon_dir ? icon_dir->string() : std::string();
    indicator_ = app_indicator_new_with_path(kTrayId, icon_dir ? icon_name : "",
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             dir.empty() ? nullptr : dir.c_str());
    if (indicator_ == nullptr) return false;
    // The StatusNotifier item has no tooltip of its own here; hosts show the title instead.
    app_indicator_set_title(indicator_, kTrayTooltip);
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return true;
  }

 private:
  AppIndicator* indicator_ = nullptr;
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
// GtkStatusIcon is deprecated but is the only tray for desktops without a StatusNotifier host.
class StatusIconTray final : public TrayBase {
 public:
  using TrayBase::TrayBase;
  ~StatusIconTray() override {
    if (icon_ != nullptr) {
      gtk_status_icon_set_visible(icon_, FALSE);
      g_object_unref(icon_);
    }
  }
  std::string_view kind() const override { return "status-icon"; }
  bool shown() const override { return gtk_status_icon_is_embedded(icon_) != FALSE; }

  bool build(GdkPixbuf* pixbuf) {
    if (!build_menu()) return false;
    icon_ = pixbuf != nullptr ? gtk_status_icon_new_from_pixbuf(pixbuf) : gtk_status_icon_new();
    if (icon_ == nullptr) return false;
    gtk_status_icon_set_name(icon_, kTrayId);
    gtk_status_icon_set_title(icon_, kTrayTooltip);
    gtk_status_icon_set_tooltip_text(icon_, kTrayTooltip);
    g_signal_connect(icon_, "activate", G_CALLBACK(&StatusIconTray::on_activate), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(&StatusIconTray::on_popup), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(&StatusIconTray::on_release), this);
    gtk_status_icon_set_visible(icon_, TRUE);
    return true;
  }

 private:
  void popup(guint button, guint32 time) {
    gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon_, button,
                   time);
  }
  // A left click opens the menu, as a right click does.
  static void on_activate(GtkStatusIcon*, gpointer self) {
    static_cast<StatusIconTray*>(self)->popup(1, gtk_get_current_event_time());
  }
  static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer self) {
    static_cast<StatusIconTray*>(self)->popup(button, time);
  }
  // Every left-button release, also each one of a double click, shows the main window.
  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    auto* tray = static_cast<StatusIconTray*>(self);
    if (event->type == GDK_BUTTON_RELEASE && event->button == 1 && tray->actions_.show_main) {
      tray->actions_.show_main();
    }
    return FALSE;
  }

  GtkStatusIcon* icon_ = nullptr;
};
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

Result<std::unique_ptr<Tray>> Tray::create(TrayActions actions, GdkPixbuf* icon,
                                           const std::optional<std::filesystem::path>& icon_dir,
                                           const char* icon_name) {
  if (watcher_on_session_bus()) {
    auto tray = std::make_unique<StatusNotifierTray>(std::move(actions));
    if (!tray->build(icon_dir, icon_name)) return Failure{"无法创建托盘图标或菜单"};
    return std::unique_ptr<Tray>(std::move(tray));
  }
  auto tray = std::make_unique<StatusIconTray>(std::move(actions));
  if (!tray->build(icon)) return Failure{"无法创建托盘图标或菜单"};
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace hm::desktop

#include "platform/linux/desktop_notifier_dbus.h"

#include <cstring>

#include "platform/linux/dbus_bus.h"
#include "platform/system_paths.h"

namespace hm {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

struct Text {
  void operator()(gchar* text) const { g_free(text); }
};

// Whether the service reads the body as markup (the "body-markup" capability).
bool reads_markup(const dbus::Bus& bus) {
  auto reply = bus.call(kService, kPath, kInterface, "GetCapabilities", nullptr, "(as)");
  if (!reply) return true;  // the cautious reading: escaped text shows as it was meant anyway
  GVariantIter* caps = nullptr;
  g_variant_get(reply->get(), "(as)", &caps);
  bool markup = false;
  const gchar* cap = nullptr;
  while (g_variant_iter_loop(caps, "&s", &cap))
    markup = markup || std::strcmp(cap, "body-markup") == 0;
  g_variant_iter_free(caps);
  return markup;
}

// Notify's arguments: our name and icon, no actions, the desktop entry as a hint, the desktop's
// own time out. A floating tuple.
GVariant* notify_args(const std::string& title, const std::string& body) {
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kAppId));
  const gchar* const no_actions[] = {nullptr};
  return g_variant_new("(susss^as@a{sv}i)", kProductName, 0u, kAppId, title.c_str(), body.c_str(),
                       no_actions, g_variant_builder_end(&hints), -1);
}

}  // namespace

bool DbusDesktopNotifier::notify_impl(const std::string& title, const std::string& body) {
  std::shared_ptr<dbus::Bus> bus = bus_->get();
  if (!bus) return false;
  const bool running = bus->has_owner(kService);
  if (!running && !bus->activatable(kService)) return false;
  // A body the service reads as markup must not make markup of what the user typed.
  std::string shown = body;
  if (!running || reads_markup(*bus)) {
    std::unique_ptr<gchar, Text> escaped(g_markup_escape_text(body.c_str(), -1));
    shown = escaped.get();
  }
  if (running) {
    return bus->call(kService, kPath, kInterface, "Notify", notify_args(title, shown), "(u)")
        .has_value();
  }
  // The bus starts the service first: sent without waiting, so the caller's loop is not held.
  g_dbus_connection_call(bus->connection(), kService, kPath, kInterface, "Notify",
                         notify_args(title, shown), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                         -1, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace hm

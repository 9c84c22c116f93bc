// A stand-in StatusNotifier watcher for the desktop tests: it owns the watcher's bus name,
// accepts every item and writes "registered SENDER SERVICE" to the file named by argv[1]. With
// "--no-host" as argv[2] it says that no StatusNotifier host (no panel) is registered.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

std::string g_log_path;
std::string g_items;
bool g_host_registered = true;

void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer) {
  if (std::string(method) == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    if (FILE* log = std::fopen(g_log_path.c_str(), "a")) {
      std::fprintf(log, "registered %s %s\n", sender, service);
      std::fclose(log);
    }
    g_items = std::string(sender) + service;
    g_dbus_connection_emit_signal(connection, nullptr, "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", g_items.c_str()), nullptr);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                 GError**, gpointer) {
  std::string property = name;
  if (property == "IsStatusNotifierHostRegistered") {
    return g_variant_new_boolean(g_host_registered ? TRUE : FALSE);
  }
  if (property == "ProtocolVersion") return g_variant_new_int32(0);
  const gchar* items[] = {g_items.c_str(), nullptr};
  return g_variant_new_strv(items, g_items.empty() ? 0 : 1);
}

const GDBusInterfaceVTable kVTable = {on_call, on_get, nullptr, {}};

void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* info = static_cast<GDBusNodeInfo*>(data);
  g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", info->interfaces[0],
                                    &kVTable, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_log_path = argv[1];
  g_host_registered = !(argc > 2 && std::string(argv[2]) == "--no-host");
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                 on_bus, nullptr, nullptr, info, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

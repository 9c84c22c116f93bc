#include "platform/linux/dbus_bus.h"

#include <future>

namespace hm::dbus {

namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::unique_ptr<Bus> Bus::open_session(const std::string& address) {
  GError* raw_error = nullptr;
  std::string where = address;
  if (where.empty()) {
    gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error);
    if (found == nullptr) {
      if (raw_error != nullptr) g_error_free(raw_error);
      return nullptr;
    }
    where = found;
    g_free(found);
  }
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      where.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw_error);
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (connection == nullptr) return nullptr;
  // The host decides when it ends, not the bus.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return std::unique_ptr<Bus>(new Bus(connection));
}

std::string Bus::unique_name() const {
  const gchar* name = g_dbus_connection_get_unique_name(connection_.get());
  return name != nullptr ? name : "";
}

std::optional<Variant> Bus::call(const char* service, const char* path, const char* interface,
                                 const char* method, GVariant* args, const char* reply_type,
                                 std::chrono::milliseconds timeout) const {
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_.get(), service, path, interface, method, args,
      reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      static_cast<gint>(timeout.count()), nullptr, &raw_error);
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (reply == nullptr) return std::nullopt;
  return Variant(reply);
}

bool Bus::has_owner(const char* name) const {
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", g_variant_new("(s)", name), "(b)");
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply->get(), "(b)", &owned);
  return owned;
}

bool Bus::activatable(const char* name) const {
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "ListActivatableNames", nullptr, "(as)");
  if (!reply) return false;
  GVariantIter* names = nullptr;
  g_variant_get(reply->get(), "(as)", &names);
  bool found = false;
  const gchar* each = nullptr;
  while (g_variant_iter_loop(names, "&s", &each)) found = found || g_strcmp0(each, name) == 0;
  g_variant_iter_free(names);
  return found;
}

std::optional<std::string> Bus::owner_of(const char* name) const {
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetNameOwner", g_variant_new("(s)", name), "(s)");
  if (!reply) return std::nullopt;
  const gchar* owner = nullptr;
  g_variant_get(reply->get(), "(&s)", &owner);
  return std::string(owner);
}

std::shared_ptr<Bus> BusHandle::get() {
  std::lock_guard lock(mutex_);
  if (bus_ && bus_->closed()) bus_.reset();
  if (!bus_) bus_ = Bus::open_session(address_);
  return bus_;
}

LoopThread::LoopThread(std::function<void()> set_up, std::function<void()> tear_down)
    : context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      tear_down_(std::move(tear_down)) {
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, &set_up, &ready] {
    g_main_context_push_thread_default(context_);
    if (set_up) set_up();
    ready.set_value();
    g_main_loop_run(loop_);
    if (tear_down_) tear_down_();
    // Calls still queued for objects that are gone now find nothing to run.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
  started.wait();
}

LoopThread::~LoopThread() {
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

}  // namespace hm::dbus

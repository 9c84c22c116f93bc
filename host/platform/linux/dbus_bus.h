#pragma once

// A session-bus connection of the host's own (GDBus), for the back ends' .cc files only: the
// header brings GLib's types.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace hm::dbus {

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// How long a call may wait for its answer; a service that is not there answers at once.
inline constexpr std::chrono::milliseconds kCallTimeout{1000};

// One connection to a message bus. GDBus connections are thread-safe: any thread may call.
class Bus {
 public:
  // The bus at `address`; an empty address means the session bus of this session
  // (DBUS_SESSION_BUS_ADDRESS, else the user's bus). Nothing when it cannot be reached.
  static std::unique_ptr<Bus> open_session(const std::string& address = {});

  GDBusConnection* connection() const { return connection_.get(); }
  bool closed() const { return g_dbus_connection_is_closed(connection_.get()); }
  // This connection's unique name (":1.42").
  std::string unique_name() const;
  // True when some connection owns `name` now.
  bool has_owner(const char* name) const;
  // True when the bus would start a service for `name` on the first call to it.
  bool activatable(const char* name) const;
  // The unique name that owns `name` now; nothing when none does.
  std::optional<std::string> owner_of(const char* name) const;

  // Calls a method and waits for the answer. `args` is a floating tuple (or null) that the call
  // consumes; the answer must have the type `reply_type`. Nothing on any error.
  std::optional<Variant> call(const char* service, const char* path, const char* interface,
                              const char* method, GVariant* args, const char* reply_type,
                              std::chrono::milliseconds timeout = kCallTimeout) const;

 private:
  explicit Bus(GDBusConnection* connection) : connection_(connection) {}
  std::unique_ptr<GDBusConnection, ObjectUnref> connection_;
};

// The session bus, opened at the first use and again after it closed; shared by the back ends
// that only call. Any thread.
class BusHandle {
 public:
  // An empty `address` means the session's own bus.
  explicit BusHandle(std::string address = {}) : address_(std::move(address)) {}
  // Nothing when the bus cannot be reached.
  std::shared_ptr<Bus> get();

 private:
  std::string address_;
  std::mutex mutex_;  // guards bus_
  std::shared_ptr<Bus> bus_;
};

// A GLib main loop on a thread of its own, for the objects a back end exports: method calls to
// them run there. `set_up` runs on that thread first, with the loop's context as the thread
// default (so objects it registers answer there), and the constructor returns once it has run;
// `tear_down` runs there before the thread ends.
class LoopThread {
 public:
  LoopThread(std::function<void()> set_up, std::function<void()> tear_down);
  ~LoopThread();  // stops the loop and joins the thread
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::function<void()> tear_down_;
  std::thread thread_;
};

}  // namespace hm::dbus

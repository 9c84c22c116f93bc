#include "dbus_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace hm::testing {

DbusSession::DbusSession() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  daemon_ = Child({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                   "--print-address=" + std::to_string(fds[1])},
                  {}, fds[1]);
  close(fds[1]);
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
  close(fds[0]);
  if (address_.empty()) throw std::runtime_error("dbus-daemon gave no address");
}

FakeService::FakeService(const std::string& address, const std::string& name,
                         const std::string& path, const std::string& interface_xml, Answer answer)
    : bus_(dbus::Bus::open_session(address)),
      answer_(std::move(answer)),
      path_(path),
      xml_(interface_xml) {
  if (!bus_) throw std::runtime_error("cannot reach the test bus");
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeService*>(data);
        GVariant* reply = self->answer_(method, parameters);
        if (reply == nullptr) {
          g_dbus_method_invocation_return_dbus_error(
              invocation, "org.freedesktop.DBus.Error.Failed", "refused by the test");
        } else {
          g_dbus_method_invocation_return_value(invocation, reply);
        }
      },
      nullptr,
      nullptr,
      {}};
  loop_ = std::make_unique<dbus::LoopThread>(
      [this] {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
        registration_ =
            g_dbus_connection_register_object(bus_->connection(), path_.c_str(),
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
      },
      [this] {
        if (registration_ != 0)
          g_dbus_connection_unregister_object(bus_->connection(), registration_);
      });
  if (registration_ == 0) throw std::runtime_error("cannot register " + path);
  auto owned = bus_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", g_variant_new("(su)", name.c_str(), 4u), "(u)");
  if (!owned) throw std::runtime_error("cannot own " + name);
}

FakeService::~FakeService() {
  loop_.reset();
  bus_.reset();
}

}  // namespace hm::testing

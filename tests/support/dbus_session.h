#pragma once

// Test support for D-Bus: a message bus of the test's own (dbus-daemon --session), and services
// on it that answer as the test says.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/dbus_bus.h"
#include "x_session.h"

namespace hm::testing {

class DbusSession {
 public:
  DbusSession();  // throws when dbus-daemon cannot start
  const std::string& address() const { return address_; }

 private:
  Child daemon_;
  std::string address_;
};

// A service that owns `name` on the bus and answers the methods of one interface (given as
// introspection XML) at `path` with `answer(method, parameters)`: a floating tuple, or null for
// an error reply. Answers on a loop thread of its own.
class FakeService {
 public:
  using Answer = std::function<GVariant*(const std::string& method, GVariant* parameters)>;
  FakeService(const std::string& address, const std::string& name, const std::string& path,
              const std::string& interface_xml, Answer answer);
  ~FakeService();

  dbus::Bus& bus() { return *bus_; }

 private:
  std::unique_ptr<dbus::Bus> bus_;
  Answer answer_;
  std::string path_;
  std::string xml_;
  unsigned registration_ = 0;
  std::unique_ptr<dbus::LoopThread> loop_;
};

}  // namespace hm::testing

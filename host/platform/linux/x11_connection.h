#pragma once

// Xlib connections of the host's own, apart from the GUI toolkit's, and the property reads the
// X11 back ends share. For the back ends' .cc files only: the header brings Xlib's macros.

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hm::x11 {

// One display connection. Xlib's error handlers are process-wide: errors on connections made
// here are swallowed (a window that vanished between two calls is normal), errors on any other
// connection reach the handler that was installed before, so open these after the toolkit
// opened its own display. A broken connection does not end the process: lost() turns true and
// the owner opens a new one. Not thread-safe: one user at a time.
class Connection {
 public:
  // An empty `name` means the DISPLAY environment variable. Nothing when it cannot be opened.
  static std::unique_ptr<Connection> open(const std::string& name);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  bool lost() const { return lost_; }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

 private:
  Connection() = default;
  static void on_io_exit(Display*, void* self);
  Display* display_ = nullptr;
  bool lost_ = false;
};

struct XFreeDeleter {
  void operator()(unsigned char* data) const {
    if (data != nullptr) XFree(data);
  }
};

struct Property {
  std::unique_ptr<unsigned char, XFreeDeleter> data;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
};

// One window property of `type` (AnyPropertyType for any); nothing when it is missing, of
// another type, or the window is gone. Reads at most `max_longs` 32-bit units.
std::optional<Property> read_property(Display* display, Window window, Atom name, Atom type,
                                      long max_longs);

// The items of a format-32 property (Xlib hands them out as C longs).
std::vector<unsigned long> longs_of(const std::optional<Property>& property);
std::optional<unsigned long> first_long(const std::optional<Property>& property);

// The window's title as UTF-8: _NET_WM_NAME, else WM_NAME converted; "" when it has none.
std::string window_title(Display* display, Window window);

}  // namespace hm::x11

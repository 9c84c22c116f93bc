#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace hm::x11 {
namespace {

std::mutex g_displays_mutex;
std::vector<Display*> g_own_displays;
XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;
std::once_flag g_handlers_installed;

bool is_own_display(Display* display) {
  std::lock_guard lock(g_displays_mutex);
  return std::find(g_own_displays.begin(), g_own_displays.end(), display) != g_own_displays.end();
}

int on_x_error(Display* display, XErrorEvent* event) {
  if (is_own_display(display) || g_previous_error_handler == nullptr) return 0;
  return g_previous_error_handler(display, event);
}

int on_x_io_error(Display* display) {
  if (is_own_display(display) || g_previous_io_handler == nullptr) return 0;
  return g_previous_io_handler(display);
}

void install_handlers() {
  std::call_once(g_handlers_installed, [] {
    g_previous_error_handler = XSetErrorHandler(on_x_error);
    g_previous_io_handler = XSetIOErrorHandler(on_x_io_error);
  });
}

std::string latin1_to_utf8(const unsigned char* bytes, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const std::string& name) {
  install_handlers();
  Display* raw = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (raw == nullptr) return nullptr;
  {
    std::lock_guard lock(g_displays_mutex);
    g_own_displays.push_back(raw);
  }
  std::unique_ptr<Connection> connection(new Connection);
  connection->display_ = raw;
  // Returning from Xlib's exit handler, instead of the default exit(), keeps the process alive.
  XSetIOErrorExitHandler(raw, &Connection::on_io_exit, connection.get());
  return connection;
}

void Connection::on_io_exit(Display*, void* self) { static_cast<Connection*>(self)->lost_ = true; }

// Closes first: errors that arrive while closing are still ours to swallow.
Connection::~Connection() {
  XCloseDisplay(display_);
  std::lock_guard lock(g_displays_mutex);
  std::erase(g_own_displays, display_);
}

std::optional<Property> read_property(Display* display, Window window, Atom name, Atom type,
                                      long max_longs) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long items = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, name, 0, max_longs, False, type,
                                        &actual_type, &actual_format, &items, &bytes_after, &data);
  Property property{std::unique_ptr<unsigned char, XFreeDeleter>(data), actual_type, actual_format,
                    items};
  if (status != Success || actual_type == None || property.data == nullptr) return std::nullopt;
  if (type != AnyPropertyType && actual_type != type) return std::nullopt;
  return property;
}

std::vector<unsigned long> longs_of(const std::optional<Property>& property) {
  // No items: nothing to copy (and memcpy must not be handed the empty vector's null data).
  if (!property || property->format != 32 || property->items == 0) return {};
  std::vector<unsigned long> values(property->items);
  std::memcpy(values.data(), property->data.get(), values.size() * sizeof(unsigned long));
  return values;
}

std::optional<unsigned long> first_long(const std::optional<Property>& property) {
  auto values = longs_of(property);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::string window_title(Display* display, Window window) {
  constexpr long kMaxTitleLongs = 1024;  // 4 KiB, far more than any title we compare or keep
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  if (auto utf8 = read_property(display, window, net_wm_name, utf8_string, kMaxTitleLongs);
      utf8 && utf8->format == 8) {
    return std::string(reinterpret_cast<const char*>(utf8->data.get()), utf8->items);
  }
  auto legacy = read_property(display, window, XA_WM_NAME, AnyPropertyType, kMaxTitleLongs);
  if (!legacy || legacy->format != 8) return {};
  const unsigned char* bytes = legacy->data.get();
  const std::size_t size = legacy->items;
  if (legacy->type == XA_STRING) return latin1_to_utf8(bytes, size);
  if (legacy->type == XInternAtom(display, "COMPOUND_TEXT", False)) {
    XTextProperty text{legacy->data.get(), legacy->type, legacy->format, legacy->items};
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) == Success && list != nullptr) {
      std::string joined;
      for (int i = 0; i < count; ++i) joined += list[i];
      XFreeStringList(list);
      return joined;
    }
  }
  // UTF8_STRING or an encoding we cannot convert: the bytes as they stand.
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace hm::x11

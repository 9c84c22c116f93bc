#include "platform/linux/foreground_probe_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace hm {
namespace {

// Displays opened by probes. Xlib's handlers are process-wide: ours swallow errors on these
// displays and hand every other display to the handler that was installed before.
std::mutex g_displays_mutex;
std::vector<Display*> g_probe_displays;
XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;
std::once_flag g_handlers_installed;

bool is_probe_display(Display* display) {
  std::lock_guard lock(g_displays_mutex);
  return std::find(g_probe_displays.begin(), g_probe_displays.end(), display) !=
         g_probe_displays.end();
}

int on_x_error(Display* display, XErrorEvent* event) {
  if (is_probe_display(display) || g_previous_error_handler == nullptr) return 0;
  return g_previous_error_handler(display, event);
}

int on_x_io_error(Display* display) {
  if (is_probe_display(display) || g_previous_io_handler == nullptr) return 0;
  return g_previous_io_handler(display);
}

void install_handlers() {
  std::call_once(g_handlers_installed, [] {
    g_previous_error_handler = XSetErrorHandler(on_x_error);
    g_previous_io_handler = XSetIOErrorHandler(on_x_io_error);
  });
}

struct XFreeDeleter {
  void operator()(unsigned char* data) const {
    if (data != nullptr) XFree(data);
  }
};

struct Property {
  std::unique_ptr<unsigned char, XFreeDeleter> data;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
};

// One window property of `type` (AnyPropertyType for any); nothing when it is missing, of
// another type, or the window is gone. Reads at most `max_longs` 32-bit units.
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

// The first item of a format-32 property; Xlib hands these out as C longs.
std::optional<unsigned long> first_long(const std::optional<Property>& property) {
  if (!property || property->format != 32 || property->items < 1) return std::nullopt;
  unsigned long value = 0;
  std::memcpy(&value, property->data.get(), sizeof value);
  return value;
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

struct X11ForegroundProbe::Connection {
  struct DisplayCloser {
    // Closes first: errors that arrive while closing are still this probe's to swallow.
    void operator()(Display* display) const {
      XCloseDisplay(display);
      std::lock_guard lock(g_displays_mutex);
      std::erase(g_probe_displays, display);
    }
  };

  std::unique_ptr<Display, DisplayCloser> display;
  bool lost = false;  // set by Xlib's exit handler when the connection broke
  Atom net_active_window = None;
  Atom net_wm_pid = None;
  Atom net_wm_name = None;
  Atom utf8_string = None;
  Atom compound_text = None;

  // Called by Xlib after a fatal I/O error on this display. Returning, instead of the default
  // exit(), keeps the process alive; the probe reconnects at its next look.
  static void on_io_exit(Display*, void* self) { static_cast<Connection*>(self)->lost = true; }

  static std::unique_ptr<Connection> open(const std::string& name) {
    install_handlers();
    Display* raw = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (raw == nullptr) return nullptr;
    {
      std::lock_guard lock(g_displays_mutex);
      g_probe_displays.push_back(raw);
    }
    auto connection = std::make_unique<Connection>();
    connection->display.reset(raw);
    XSetIOErrorExitHandler(raw, &Connection::on_io_exit, connection.get());
    connection->net_active_window = XInternAtom(raw, "_NET_ACTIVE_WINDOW", False);
    connection->net_wm_pid = XInternAtom(raw, "_NET_WM_PID", False);
    connection->net_wm_name = XInternAtom(raw, "_NET_WM_NAME", False);
    connection->utf8_string = XInternAtom(raw, "UTF8_STRING", False);
    connection->compound_text = XInternAtom(raw, "COMPOUND_TEXT", False);
    if (connection->lost) return nullptr;
    return connection;
  }

  std::string title_of(Window window) const {
    Display* d = display.get();
    constexpr long kMaxTitleLongs = 1024;  // 4 KiB, far more than the 60 characters kept
    if (auto utf8 = read_property(d, window, net_wm_name, utf8_string, kMaxTitleLongs);
        utf8 && utf8->format == 8) {
      return std::string(reinterpret_cast<const char*>(utf8->data.get()), utf8->items);
    }
    auto legacy = read_property(d, window, XA_WM_NAME, AnyPropertyType, kMaxTitleLongs);
    if (!legacy || legacy->format != 8) return {};
    const unsigned char* bytes = legacy->data.get();
    const std::size_t size = legacy->items;
    if (legacy->type == XA_STRING) return latin1_to_utf8(bytes, size);
    if (legacy->type == compound_text) {
      XTextProperty text{legacy->data.get(), legacy->type, legacy->format, legacy->items};
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(d, &text, &list, &count) == Success && list != nullptr) {
        std::string joined;
        for (int i = 0; i < count; ++i) joined += list[i];
        XFreeStringList(list);
        return joined;
      }
    }
    // UTF8_STRING or an encoding we cannot convert: the bytes as they stand (the sampler
    // replaces invalid UTF-8).
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }
};

X11ForegroundProbe::X11ForegroundProbe(std::string display_name)
    : display_name_(std::move(display_name)) {}

X11ForegroundProbe::~X11ForegroundProbe() = default;

ForegroundSample X11ForegroundProbe::sample() {
  if (connection_ && connection_->lost) connection_.reset();
  if (!connection_) connection_ = Connection::open(display_name_);
  if (!connection_) return {};

  Display* d = connection_->display.get();
  const auto active = first_long(
      read_property(d, DefaultRootWindow(d), connection_->net_active_window, XA_WINDOW, 1));
  if (connection_->lost || !active || *active == None) return {};
  const Window window = *active;

  ForegroundSample sample;
  sample.has_window = true;
  const auto pid = first_long(read_property(d, window, connection_->net_wm_pid, XA_CARDINAL, 1));
  if (pid && *pid <= 0xFFFFFFFFUL) sample.pid = static_cast<std::uint32_t>(*pid);
  sample.title = connection_->title_of(window);
  if (connection_->lost) return {};

  if (sample.pid != 0) {
    std::error_code error;
    const auto exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(sample.pid) + "/exe", error);
    if (!error && !exe.empty()) sample.image_path = exe.string();
  }
  return sample;
}

}  // namespace hm

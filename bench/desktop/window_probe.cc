// A small X11 helper for the desktop benchmarks.
//   hm_window_probe first-paint TITLE TIMEOUT_MS [BACKGROUND]
//     waits until a viewable window titled TITLE shows something other than empty pixels at its
//     centre (black, or the RRGGBB colour BACKGROUND the window is filled with before its page
//     draws) and prints the moment as epoch milliseconds (exit 1 on timeout);
//   hm_window_probe mapped TITLE TIMEOUT_MS
//     waits until a window titled TITLE is viewable and prints the moment as epoch milliseconds
//     (exit 1 on timeout), looking every 2 ms without starting a process each time;
//   hm_window_probe pixel TITLE X Y
//     prints the window's pixel at (X, Y) as AARRGGBB (alpha is ff for windows without one).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::string title_of(Display* display, Window window) {
  static const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
  }
  return title;
}

// Depth first under `window`: the window manager puts every client inside a frame of its own.
std::optional<Window> find_titled(Display* display, Window window, const std::string& title) {
  if (title_of(display, window) == title) return window;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    found = find_titled(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The pixel at (x, y) of a viewable window, as AARRGGBB; nothing when it cannot be read.
std::optional<unsigned long> pixel_at(Display* display, Window window, int x, int y) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  if (attributes.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  if (attributes.depth != 32) value |= 0xff000000UL;
  return value;
}

std::int64_t epoch_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Looks for the window titled `title` every 2 ms until `done` holds for it, then prints the
// moment as epoch milliseconds; the exit code for main (1 when `timeout_ms` passed first).
int wait_for(Display* display, const std::string& title, int timeout_ms,
             const std::function<bool(Window)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::optional<Window> window;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!window) window = find_titled(display, DefaultRootWindow(display), title);
    if (window && done(*window)) {
      std::printf("%lld\n", static_cast<long long>(epoch_ms()));
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "hm_window_probe: no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);  // windows come and go while we look
  Window root = DefaultRootWindow(display.get());
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "first-paint") == 0) {
    const unsigned long background = argc == 5 ? std::strtoul(argv[4], nullptr, 16) : 0;
    return wait_for(display.get(), argv[2], std::atoi(argv[3]), [&](Window window) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display.get(), window, &a)) return false;
      auto value = pixel_at(display.get(), window, a.width / 2, a.height / 2);
      if (!value) return false;
      const unsigned long rgb = *value & 0x00ffffffUL;
      return rgb != 0 && rgb != background;
    });
  }
  if (argc == 4 && std::strcmp(argv[1], "mapped") == 0) {
    return wait_for(display.get(), argv[2], std::atoi(argv[3]), [&](Window window) {
      XWindowAttributes a;
      return XGetWindowAttributes(display.get(), window, &a) && a.map_state == IsViewable;
    });
  }
  if (argc == 5 && std::strcmp(argv[1], "pixel") == 0) {
    auto window = find_titled(display.get(), root, argv[2]);
    if (!window) return 1;
    auto value = pixel_at(display.get(), *window, std::atoi(argv[3]), std::atoi(argv[4]));
    if (!value) return 1;
    std::printf("%08lx\n", *value);
    return 0;
  }
  std::fprintf(stderr,
               "usage: hm_window_probe first-paint TITLE TIMEOUT_MS [BACKGROUND] | mapped TITLE "
               "TIMEOUT_MS | pixel TITLE X Y\n");
  return 2;
}

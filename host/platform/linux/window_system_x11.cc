#include "platform/linux/window_system_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/linux/desktop_changes_x11.h"
#include "platform/linux/x11_connection.h"

namespace hm {
namespace {

constexpr long kMaxListLongs = 4096;  // far more windows than any desktop holds
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;

struct XFreeAny {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

}  // namespace

struct X11WindowSystem::Session {
  std::unique_ptr<x11::Connection> x;
  unsigned long own_pid = static_cast<unsigned long>(::getpid());
  Atom net_client_list = None;
  Atom net_client_list_stacking = None;
  Atom net_active_window = None;
  Atom net_wm_pid = None;
  Atom net_wm_state = None;
  Atom net_wm_state_above = None;
  Atom net_wm_state_below = None;
  Atom net_wm_state_hidden = None;
  Atom net_wm_user_time = None;
  Atom wm_state = None;

  Display* d() const { return x->display(); }
  Window root() const { return x->root(); }

  std::vector<unsigned long> root_list(Atom name) const {
    return x11::longs_of(x11::read_property(d(), root(), name, XA_WINDOW, kMaxListLongs));
  }

  bool is_own(Window window) const {
    auto pid = x11::first_long(x11::read_property(d(), window, net_wm_pid, XA_CARDINAL, 1));
    return pid && *pid == own_pid;
  }

  // Managed windows are in the client list; hidden ones are children of the root again.
  std::vector<Window> candidates() const {
    std::vector<Window> out;
    for (unsigned long w : root_list(net_client_list)) out.push_back(w);
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d(), root(), &root_return, &parent, &children, &count) != 0 &&
        children != nullptr) {
      std::unique_ptr<Window, XFreeAny> owned(children);
      for (unsigned int i = count; i > 0; --i) out.push_back(children[i - 1]);
    }
    return out;
  }

  std::optional<XWindowAttributes> attributes(Window window) const {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d(), window, &a) == 0) return std::nullopt;
    return a;
  }

  std::set<unsigned long> states(Window window) const {
    auto values = x11::longs_of(x11::read_property(d(), window, net_wm_state, XA_ATOM, 64));
    return {values.begin(), values.end()};
  }

  // EWMH: a mapped window asks the window manager; an unmapped one sets the property itself,
  // which the manager reads when the window is mapped.
  void set_layer(Window window, Layer layer) const {
    const Atom wanted = layer == Layer::kTopmost ? net_wm_state_above : net_wm_state_below;
    const Atom other = layer == Layer::kTopmost ? net_wm_state_below : net_wm_state_above;
    auto a = attributes(window);
    if (a && a->map_state != IsUnmapped) {
      send_state(window, kNetWmStateRemove, other);
      send_state(window, kNetWmStateAdd, wanted);
    } else {
      auto current = states(window);
      current.erase(other);
      current.insert(wanted);
      std::vector<unsigned long> values(current.begin(), current.end());
      XChangeProperty(d(), window, net_wm_state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(values.data()),
                      static_cast<int>(values.size()));
    }
    if (layer == Layer::kTopmost) {
      XRaiseWindow(d(), window);
    } else {
      XLowerWindow(d(), window);
    }
  }

  void send_state(Window window, long action, Atom state) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = net_wm_state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = static_cast<long>(state);
    event.xclient.data.l[3] = 1;  // source: an application
    XSendEvent(d(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }
};

X11WindowSystem::X11WindowSystem(ToolkitWindows* toolkit, std::string display_name)
    : toolkit_(toolkit), display_name_(std::move(display_name)) {}

X11WindowSystem::~X11WindowSystem() = default;

X11WindowSystem::Session* X11WindowSystem::session() {
  if (session_ && session_->x->lost()) session_.reset();
  if (session_) return session_.get();
  auto x = x11::Connection::open(display_name_);
  if (!x) return nullptr;
  auto s = std::make_unique<Session>();
  s->net_client_list = x->atom("_NET_CLIENT_LIST");
  s->net_client_list_stacking = x->atom("_NET_CLIENT_LIST_STACKING");
  s->net_active_window = x->atom("_NET_ACTIVE_WINDOW");
  s->net_wm_pid = x->atom("_NET_WM_PID");
  s->net_wm_state = x->atom("_NET_WM_STATE");
  s->net_wm_state_above = x->atom("_NET_WM_STATE_ABOVE");
  s->net_wm_state_below = x->atom("_NET_WM_STATE_BELOW");
  s->net_wm_state_hidden = x->atom("_NET_WM_STATE_HIDDEN");
  s->net_wm_user_time = x->atom("_NET_WM_USER_TIME");
  s->wm_state = x->atom("WM_STATE");
  if (x->lost()) return nullptr;
  s->x = std::move(x);
  session_ = std::move(s);
  return session_.get();
}

std::optional<WindowId> X11WindowSystem::find_own_window(std::string_view title) {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return std::nullopt;
  for (Window window : s->candidates()) {
    if (!s->is_own(window)) continue;
    if (x11::window_title(s->d(), window) == title) return static_cast<WindowId>(window);
  }
  return std::nullopt;
}

std::optional<Rect> X11WindowSystem::rect(WindowId window) {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return std::nullopt;
  auto a = s->attributes(window);
  if (!a) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = None;
  if (XTranslateCoordinates(s->d(), window, s->root(), 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  return Rect{x, y, x + a->width, y + a->height};
}

std::string X11WindowSystem::title(WindowId window) {
  std::lock_guard lock(mutex_);
  Session* s = session();
  return s != nullptr ? x11::window_title(s->d(), window) : std::string();
}

bool X11WindowSystem::visible(WindowId window) {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return false;
  auto a = s->attributes(window);
  return a && a->map_state == IsViewable;
}

bool X11WindowSystem::minimised(WindowId window) {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return false;
  if (s->states(window).count(s->net_wm_state_hidden)) return true;
  auto state = x11::first_long(x11::read_property(s->d(), window, s->wm_state, s->wm_state, 2));
  return state && *state == IconicState;
}

std::optional<WindowId> X11WindowSystem::foreground() {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return std::nullopt;
  auto active =
      x11::first_long(x11::read_property(s->d(), s->root(), s->net_active_window, XA_WINDOW, 1));
  if (!active || *active == None) return std::nullopt;
  return static_cast<WindowId>(*active);
}

std::vector<WindowId> X11WindowSystem::stacking_from_top() {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return {};
  auto bottom_up = s->root_list(s->net_client_list_stacking);
  return std::vector<WindowId>(bottom_up.rbegin(), bottom_up.rend());
}

std::optional<Point> X11WindowSystem::cursor() {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return std::nullopt;
  Window root = None;
  Window child = None;
  int root_x = 0;
  int root_y = 0;
  int win_x = 0;
  int win_y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(s->d(), s->root(), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
    return std::nullopt;  // the pointer is on another screen
  }
  return Point{root_x, root_y};
}

bool X11WindowSystem::left_button_down() {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return false;
  Window root = None;
  Window child = None;
  int ignored[4] = {};
  unsigned int mask = 0;
  XQueryPointer(s->d(), s->root(), &root, &child, &ignored[0], &ignored[1], &ignored[2],
                &ignored[3], &mask);
  return (mask & Button1Mask) != 0;
}

std::optional<MonitorInfo> X11WindowSystem::primary_monitor() {
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return std::nullopt;
  double scale = 1.0;
  if (auto known = toolkit_ != nullptr ? toolkit_->scale() : std::nullopt; known && *known > 0) {
    scale = *known;
  } else if (const char* gdk_scale = std::getenv("GDK_SCALE")) {
    const int value = std::atoi(gdk_scale);
    if (value >= 1) scale = value;
  }
  Display* d = s->d();
  MonitorInfo info{DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)), scale};
  int event_base = 0;
  int error_base = 0;
  if (!XRRQueryExtension(d, &event_base, &error_base)) return info;
  std::unique_ptr<XRRScreenResources, decltype(&XRRFreeScreenResources)> resources(
      XRRGetScreenResourcesCurrent(d, s->root()), &XRRFreeScreenResources);
  if (!resources) return info;
  auto crtc_size = [&](RRCrtc crtc) -> std::optional<MonitorInfo> {
    if (crtc == None) return std::nullopt;
    std::unique_ptr<XRRCrtcInfo, decltype(&XRRFreeCrtcInfo)> c(
        XRRGetCrtcInfo(d, resources.get(), crtc), &XRRFreeCrtcInfo);
    if (!c || c->width == 0 || c->height == 0) return std::nullopt;
    return MonitorInfo{static_cast<int>(c->width), static_cast<int>(c->height), scale};
  };
  if (RROutput primary = XRRGetOutputPrimary(d, s->root()); primary != None) {
    std::unique_ptr<XRROutputInfo, decltype(&XRRFreeOutputInfo)> output(
        XRRGetOutputInfo(d, resources.get(), primary), &XRRFreeOutputInfo);
    if (output) {
      if (auto found = crtc_size(output->crtc)) return found;
    }
  }
  for (int i = 0; i < resources->ncrtc; ++i) {
    if (auto found = crtc_size(resources->crtcs[i])) return found;
  }
  return info;
}

void X11WindowSystem::place(WindowId window, Layer layer, std::optional<Point> top_left) {
  if (toolkit_ != nullptr) {
    toolkit_->place(window, layer, top_left);
    return;
  }
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return;
  if (top_left) XMoveWindow(s->d(), window, top_left->x, top_left->y);
  s->set_layer(window, layer);
  XFlush(s->d());
}

void X11WindowSystem::show_without_focus(WindowId window) {
  if (toolkit_ != nullptr) {
    toolkit_->show_without_focus(window);
    return;
  }
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return;
  const unsigned long never = 0;
  XChangeProperty(s->d(), window, s->net_wm_user_time, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&never), 1);
  XMapWindow(s->d(), window);
  XFlush(s->d());
}

void X11WindowSystem::hide(WindowId window) {
  if (toolkit_ != nullptr) {
    toolkit_->hide(window);
    return;
  }
  std::lock_guard lock(mutex_);
  Session* s = session();
  if (s == nullptr) return;
  XWithdrawWindow(s->d(), window, DefaultScreen(s->d()));
  XFlush(s->d());
}

std::unique_ptr<DesktopChanges> X11WindowSystem::watch_changes() {
  return watch_x11_desktop_changes(display_name_);
}

}  // namespace hm

#include "shell/windows/webview_windows.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "core/win32_text.h"
#include "platform/win32/window_system_win.h"
#include "shell/desktop/desktop_rules.h"

namespace hm::windows {

namespace {

constexpr const wchar_t* kWindowClass = L"HmShellWindow";
constexpr std::chrono::milliseconds kOthersLoadAfter{1000};
constexpr webview2::Color kTransparent{0, 255, 255, 255};

webview2::Color opaque(std::string_view hex) {
  // "#RRGGBB"
  const unsigned long rgb = std::stoul(std::string(hex.substr(1)), nullptr, 16);
  return {255, static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb)};
}

DWORD style_of(const desktop::WindowSpec& spec) {
  if (spec.framed) return spec.resizable ? WS_OVERLAPPEDWINDOW : WS_OVERLAPPED | WS_CAPTION;
  return WS_POPUP;
}

DWORD extended_style_of(const desktop::WindowSpec& spec) {
  DWORD style = 0;
  if (!spec.taskbar_entry) style |= WS_EX_TOOLWINDOW;
  if (spec.always_on_top) style |= WS_EX_TOPMOST;
  if (!spec.accepts_focus) style |= WS_EX_NOACTIVATE;
  return style;
}

// The splash's panel at the window's scale: the host's first frame of the start.
struct PanelBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

PanelBitmap panel_bitmap(int width, int height, double scale) {
  const desktop::SplashPanel panel = desktop::splash_panel(width / scale, height / scale);
  PanelBitmap bitmap{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  const double dx = panel.to.x - panel.from.x;
  const double dy = panel.to.y - panel.from.y;
  const double length2 = std::max(1e-9, dx * dx + dy * dy);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double px = x / scale;
      const double py = y / scale;
      double t = ((px - panel.from.x) * dx + (py - panel.from.y) * dy) / length2;
      t = std::clamp(t, 0.0, 1.0);
      std::size_t i = t <= panel.stops[1].offset ? 0 : 1;
      const auto& a = panel.stops[i];
      const auto& b = panel.stops[i + 1];
      const double f = (t - a.offset) / std::max(1e-9, b.offset - a.offset);
      auto mix = [f](double from, double to) {
        return static_cast<std::uint32_t>(std::lround((from + (to - from) * f) * 255));
      };
      bitmap.pixels[std::size_t(y) * width + x] =
          (mix(a.red, b.red) << 16) | (mix(a.green, b.green) << 8) | mix(a.blue, b.blue);
    }
  }
  return bitmap;
}

}  // namespace

std::string page_address(std::string_view page, std::string_view token, std::string_view label) {
  std::string address(page);
  if (label == "splash") return address + "splash.html";
  if (label == "pet") address += "?pet=1";
  if (label == "deskcard" || label == "card") address += "?widget=1";
  return address + "#hmt=" + std::string(token);
}

struct WebViewWindows::Native {
  WebViewWindows* owner = nullptr;
  const desktop::WindowSpec* spec = nullptr;
  HWND hwnd = nullptr;  // null once destroyed
  double scale = 1.0;
  std::unique_ptr<webview2::View> view;
  std::optional<std::string> address;  // to load once the view exists
  std::optional<Point> last_corner;
  PanelBitmap panel;  // the splash only
};

WebViewWindows::WebViewWindows(std::function<bool()> quitting,
                               std::chrono::steady_clock::time_point process_start)
    : quitting_(std::move(quitting)), process_start_(process_start) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = window_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hIcon = LoadIconW(type.hInstance, MAKEINTRESOURCEW(1));
  type.lpszClassName = kWindowClass;
  RegisterClassExW(&type);
}

WebViewWindows::~WebViewWindows() {
  for (auto& window : windows_) {
    window->view.reset();
    if (window->hwnd != nullptr) DestroyWindow(window->hwnd);
  }
}

StartTimes::Moment WebViewWindows::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               process_start_);
}

WebViewWindows::Native* WebViewWindows::find(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->spec->label == label && window->hwnd != nullptr) return window.get();
  }
  return nullptr;
}

WebViewWindows::Native* WebViewWindows::make(const desktop::WindowSpec& spec) {
  auto owned = std::make_unique<Native>();
  Native* window = owned.get();
  windows_.push_back(std::move(owned));
  window->owner = this;
  window->spec = &spec;
  Win32WindowSystem desktop;
  const auto monitor = desktop.primary_monitor();
  window->scale = monitor ? monitor->scale : 1.0;
  // Sizes are logical; the frame of a framed window comes on top of its client area.
  RECT area{0, 0, static_cast<LONG>(std::lround(spec.size.width * window->scale)),
            static_cast<LONG>(std::lround(spec.size.height * window->scale))};
  AdjustWindowRectEx(&area, style_of(spec), FALSE, extended_style_of(spec));
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  int x = 0;
  int y = 0;
  if (spec.centred) {
    RECT work{0, 0, 1920, 1080};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + std::max(0L, (work.right - work.left - width) / 2);
    y = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
  }
  window->hwnd = CreateWindowExW(extended_style_of(spec), kWindowClass,
                                 win32::widen(spec.title).c_str(), style_of(spec), x, y, width,
                                 height, nullptr, nullptr, GetModuleHandleW(nullptr), window);
  if (window->hwnd == nullptr) return nullptr;
  if (spec.label == "splash") {
    // Transparent around its rounded panel: the window is cut to the panel's shape.
    RECT client{};
    GetClientRect(window->hwnd, &client);
    const desktop::SplashPanel panel =
        desktop::splash_panel(client.right / window->scale, client.bottom / window->scale);
    const int left = static_cast<int>(std::lround(panel.x * window->scale));
    const int top = static_cast<int>(std::lround(panel.y * window->scale));
    const int right = static_cast<int>(std::lround((panel.x + panel.width) * window->scale));
    const int bottom = static_cast<int>(std::lround((panel.y + panel.height) * window->scale));
    const int corner = static_cast<int>(std::lround(2 * panel.radius * window->scale));
    SetWindowRgn(window->hwnd, CreateRoundRectRgn(left, top, right + 1, bottom + 1, corner, corner),
                 FALSE);
    window->panel = panel_bitmap(client.right, client.bottom, window->scale);
  } else if (spec.transparent) {
    // Transparent around the page: the window's own surface is blended by its alpha, which is
    // 0 wherever neither we nor the page draw.
    DWM_BLURBEHIND blur{};
    blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
    blur.fEnable = TRUE;
    blur.hRgnBlur = CreateRectRgn(0, 0, -1, -1);
    DwmEnableBlurBehindWindow(window->hwnd, &blur);
    DeleteObject(blur.hRgnBlur);
  }
  return window;
}

void WebViewWindows::show_splash() {
  for (const auto& spec : desktop::kWindowTable) {
    if (spec.label != "splash") continue;
    if (Native* splash = make(spec)) {
      ShowWindow(splash->hwnd, SW_SHOWNOACTIVATE);
      UpdateWindow(splash->hwnd);
    }
  }
}

bool WebViewWindows::open(const webview2::ComPtr<webview2::Environment>& environment,
                          std::string page, std::string token, MainThread& main,
                          desktop::Logger log) {
  page_ = std::move(page);
  token_ = std::move(token);
  for (const auto& spec : desktop::kWindowTable) {
    if (spec.label == "splash") continue;
    if (make(spec) == nullptr) return false;
  }
  for (const auto& window : windows_) {
    if (window->hwnd == nullptr) continue;  // a splash closed already
    const desktop::WindowSpec& spec = *window->spec;
    webview2::View::Options options;
    if (spec.background) options.background = opaque(*spec.background);
    if (spec.transparent) options.background = kTransparent;
    Native* target = window.get();
    webview2::View::create(
        environment, window->hwnd, options,
        [this, target, log](Result<std::unique_ptr<webview2::View>> made) {
          if (!made) {
            log("webview " + std::string(target->spec->label) + ": " + made.error());
            return;
          }
          if (target->hwnd == nullptr) return;  // closed while the view was being made
          target->view = std::move(made).value();
          const std::string label(target->spec->label);
          target->view->on_navigated = [this, target](bool) {
            if (target->spec->label == "splash") {
              if (!times_.splash_page_loaded) times_.splash_page_loaded = now();
              load_others();
            }
            if (target->spec->label == "main" && !times_.main_page_loaded) {
              times_.main_page_loaded = now();
            }
          };
          target->view->on_process_failed = [log, label](int kind) {
            log("webview " + label + " process failed (kind " + std::to_string(kind) +
                "); reloading");
          };
          target->view->on_message = [this, label](const std::string& json, const std::string&) {
            if (on_message) on_message(label, json);
          };
          load(*target);
        });
  }
  if (Native* splash = find("splash")) {
    splash->address = page_address(page_, token_, "splash");
    load(*splash);
    main.post([this] { load_others(); }, kOthersLoadAfter);
  } else {
    load_others();
  }
  return true;
}

void WebViewWindows::load(Native& window) {
  if (window.view && window.address) window.view->navigate(*std::exchange(window.address, {}));
}

// The other pages wait for the splash's: parsing the UI's script at the same time would hold
// back the splash page's first frame.
void WebViewWindows::load_others() {
  if (others_loaded_) return;
  others_loaded_ = true;
  for (const auto& window : windows_) {
    if (window->spec->label == "splash" || window->hwnd == nullptr) continue;
    window->address = page_address(page_, token_, window->spec->label);
    load(*window);
  }
}

bool WebViewWindows::exists(std::string_view label) { return find(label) != nullptr; }

std::optional<bool> WebViewWindows::visible(std::string_view label) {
  Native* window = find(label);
  if (window == nullptr) return std::nullopt;
  return IsWindowVisible(window->hwnd) != FALSE;
}

void WebViewWindows::close(std::string_view label) {
  if (Native* window = find(label)) {
    // Only the splash (and every window after quit) closes; the others hide (WM_CLOSE).
    if (label == "splash") {
      window->view.reset();
      DestroyWindow(window->hwnd);
      if (!times_.splash_closed) times_.splash_closed = now();
      return;
    }
    PostMessageW(window->hwnd, WM_CLOSE, 0, 0);
  }
}

void WebViewWindows::show_main() {
  Native* main = find("main");
  if (main == nullptr) return;
  ShowWindow(main->hwnd, IsIconic(main->hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(main->hwnd);
  if (main->view) main->view->focus();
  if (!times_.main_shown) times_.main_shown = now();
}

void WebViewWindows::hide(std::string_view label) {
  if (Native* window = find(label)) ShowWindow(window->hwnd, SW_HIDE);
}

webview2::View* WebViewWindows::view(std::string_view label) {
  Native* window = find(label);
  return window != nullptr ? window->view.get() : nullptr;
}

HWND WebViewWindows::window(std::string_view label) const {
  Native* window = find(label);
  return window != nullptr ? window->hwnd : nullptr;
}

LRESULT CALLBACK WebViewWindows::window_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* made = static_cast<Native*>(create->lpCreateParams);
    made->hwnd = hwnd;  // for the messages that come before CreateWindowExW returns
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
  }
  auto* window = reinterpret_cast<Native*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  if (window == nullptr || window->hwnd != hwnd) return DefWindowProcW(hwnd, message, w, l);
  return window->owner->handle(*window, message, w, l);
}

LRESULT WebViewWindows::handle(Native& window, UINT message, WPARAM w, LPARAM l) {
  const std::string_view label = window.spec->label;
  switch (message) {
    case WM_CLOSE:
      if (desktop::close_action(label, quitting_()) == desktop::CloseAction::kHide) {
        ShowWindow(window.hwnd, SW_HIDE);
        return 0;
      }
      break;  // DefWindowProc destroys it
    case WM_DESTROY: {
      window.view.reset();
      const HWND gone = std::exchange(window.hwnd, nullptr);
      return DefWindowProcW(gone, message, w, l);
    }
    case WM_SIZE:
      if (window.view) window.view->fit();
      return 0;
    case WM_MOVE:
      if (window.view) window.view->parent_moved();
      if ((label == "pet" || label == "deskcard") && IsWindowVisible(window.hwnd)) {
        RECT area{};
        if (GetWindowRect(window.hwnd, &area)) {
          const Point corner{area.left, area.top};
          if (window.last_corner != corner) {
            window.last_corner = corner;
            if (on_desk_moved) on_desk_moved(label, corner);
          }
        }
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE && window.view) window.view->focus();
      return 0;
    case WM_GETMINMAXINFO:
      if (window.spec->minimum) {
        RECT area{0, 0, static_cast<LONG>(std::lround(window.spec->minimum->width * window.scale)),
                  static_cast<LONG>(std::lround(window.spec->minimum->height * window.scale))};
        AdjustWindowRectEx(&area, style_of(*window.spec), FALSE, extended_style_of(*window.spec));
        auto* limits = reinterpret_cast<MINMAXINFO*>(l);
        limits->ptMinTrackSize = {area.right - area.left, area.bottom - area.top};
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      window.scale = HIWORD(w) / 96.0;
      SetWindowPos(window.hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ERASEBKGND:
      if (window.spec->transparent || window.spec->background) {
        // Transparent windows: black, which their blending shows as nothing; the splash paints
        // its panel; the main window its page colour until the page comes.
        RECT area{};
        GetClientRect(window.hwnd, &area);
        const webview2::Color colour =
            window.spec->background ? opaque(*window.spec->background) : webview2::Color{};
        HBRUSH brush = CreateSolidBrush(RGB(colour.r, colour.g, colour.b));
        FillRect(reinterpret_cast<HDC>(w), &area, brush);
        DeleteObject(brush);
        return 1;
      }
      break;
    case WM_PAINT:
      if (label == "splash") {
        paint_splash(window);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window.hwnd, message, w, l);
}

void WebViewWindows::paint_splash(Native& window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window.hwnd, &paint);
  const PanelBitmap& panel = window.panel;
  if (panel.width > 0 && panel.height > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = panel.width;
    info.bmiHeader.biHeight = -panel.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, panel.width, panel.height, 0, 0, 0, panel.height,
                      panel.pixels.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(window.hwnd, &paint);
  if (!times_.splash_painted) times_.splash_painted = now();
}

}  // namespace hm::windows

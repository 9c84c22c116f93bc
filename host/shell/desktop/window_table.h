#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace hm::desktop {

struct Size {
  int width = 0;
  int height = 0;
};

// One row of the fixed window table. Sizes are logical pixels.
struct WindowSpec {
  std::string_view label;
  std::string_view page;  // path under the app origin
  std::string_view title;
  Size size;
  std::optional<Size> minimum;
  bool centred;
  bool framed;
  bool resizable;
  bool transparent;
  bool always_on_top;
  bool taskbar_entry;
  bool focus_on_show;  // takes the focus when it is mapped
  bool accepts_focus;
  std::optional<std::string_view> background;  // "#RRGGBB" painted behind the page, else none
  // Drawn through WebKit's compositor. Without it a page's transparent areas keep what was
  // painted there before, so only a transparent window whose picture moves over them needs it.
  bool composited = false;
};

// The four windows, in the order they are created. Every title is unique, so a window can be
// found by its title among the process's top-level windows.
inline constexpr std::array<WindowSpec, 4> kWindowTable{{
    {"main",
     "/index.html",
     "禾苗桌面助手",
     {1320, 860},
     Size{1080, 700},
     true,
     true,
     true,
     false,
     false,
     true,
     true,
     true,
     "#F6FAF2"},
    {"splash",
     "/splash.html",
     "hm-splash",
     {400, 320},
     std::nullopt,
     true,
     false,
     false,
     true,
     false,
     false,
     false,
     true,
     std::nullopt},
    {"pet",
     "/index.html",
     "zi",
     {220, 250},
     std::nullopt,
     false,
     false,
     false,
     true,
     true,
     false,
     false,
     true,
     std::nullopt,
     true},
    {"deskcard",
     "/index.html",
     "禾苗 · 桌面卡片",
     {372, 560},
     std::nullopt,
     false,
     false,
     false,
     false,
     false,
     false,
     false,
     false,
     std::nullopt},
}};

const WindowSpec* find_window_spec(std::string_view label);

}  // namespace hm::desktop

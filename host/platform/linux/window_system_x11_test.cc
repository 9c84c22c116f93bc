// The X11 window system and the root background against Xvfb with openbox, with windows this
// test process makes itself.
#include "platform/linux/window_system_x11.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/root_background_x11.h"
#include "x_session.h"

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hm {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

constexpr const char* kCardTitle = "禾苗 · 桌面卡片";

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(session_.display().c_str());
    ASSERT_NE(display_, nullptr);
    // openbox names itself before it manages windows and drops map requests until it does: a
    // throwaway window, mapped again until it shows, tells when it is ready.
    Window probe =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    ASSERT_TRUE(wait_until(
        [&] {
          XMapWindow(display_, probe);
          XSync(display_, False);
          XWindowAttributes a{};
          return XGetWindowAttributes(display_, probe, &a) != 0 && a.map_state == IsViewable;
        },
        10s));
    XDestroyWindow(display_, probe);
    XSync(display_, False);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // An undecorated window titled `title`, owned by `pid` (this process unless given).
  Window make_window(const std::string& title, int x, int y, int width, int height, bool map,
                     long pid = static_cast<long>(getpid())) {
    Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   0, 0x88cc66);
    XChangeProperty(display_, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XChangeProperty(display_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    const long motif[5] = {2, 0, 0, 0, 0};  // decorations: none
    XChangeProperty(display_, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
    XSizeHints hints{};
    hints.flags = USPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display_, w, &hints);
    if (map) XMapWindow(display_, w);
    XSync(display_, False);
    if (map) {
      EXPECT_TRUE(wait_until([&] { return windows_.visible(w); }, 5s)) << title;
    }
    return w;
  }

  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  std::string states(Window w) {
    return session_.x({"xprop", "-id", std::to_string(w), "_NET_WM_STATE"});
  }

  testing::XSession session_;
  Display* display_ = nullptr;
  X11WindowSystem windows_{nullptr, session_.display()};
};

TEST_F(X11Test, FindsOnlyItsOwnWindowsByTitleShownOrHidden) {
  const Window foreign = make_window("zi", 0, 0, 50, 50, true, getpid() + 100000);
  const Window pet = make_window("zi", 200, 100, 220, 250, true);
  const Window card = make_window(kCardTitle, 40, 60, 372, 560, false);
  make_window("zi ", 0, 0, 20, 20, true);

  EXPECT_EQ(windows_.find_own_window("zi"), WindowId(pet));
  EXPECT_EQ(windows_.find_own_window(kCardTitle), WindowId(card));
  EXPECT_EQ(windows_.find_own_window("禾苗桌面助手"), std::nullopt);
  EXPECT_TRUE(windows_.visible(pet));
  EXPECT_FALSE(windows_.visible(card));
  EXPECT_TRUE(windows_.visible(foreign));
  EXPECT_EQ(windows_.title(card), kCardTitle);
  EXPECT_EQ(windows_.rect(pet), (Rect{200, 100, 420, 350}));
  EXPECT_EQ(windows_.rect(card), (Rect{40, 60, 412, 620}));
  EXPECT_EQ(windows_.rect(0x7ffffff0), std::nullopt);
  EXPECT_FALSE(windows_.visible(0x7ffffff0));
}

TEST_F(X11Test, PlacesShowsAndHidesWithoutTakingTheFocus) {
  const Window work = make_window("文档 - 编辑器", 0, 0, 900, 700, true);
  session_.x({"xdotool", "windowactivate", "--sync", std::to_string(work)});
  ASSERT_TRUE(wait_until([&] { return windows_.foreground() == WindowId(work); }, 5s));
  const Window card = make_window(kCardTitle, 0, 0, 372, 560, false);
  const Window pet = make_window("zi", 0, 0, 220, 250, false);

  windows_.place(card, Layer::kBottom, Point{100, 80});
  windows_.show_without_focus(card);
  windows_.place(pet, Layer::kTopmost, Point{1660, 770});
  windows_.show_without_focus(pet);
  ASSERT_TRUE(wait_until([&] { return windows_.visible(card) && windows_.visible(pet); }, 5s));
  EXPECT_TRUE(wait_until([&] { return windows_.rect(card) == Rect{100, 80, 472, 640}; }, 5s));
  EXPECT_TRUE(wait_until([&] { return windows_.rect(pet) == Rect{1660, 770, 1880, 1020}; }, 5s));
  EXPECT_NE(states(card).find("_NET_WM_STATE_BELOW"), std::string::npos);
  EXPECT_NE(states(pet).find("_NET_WM_STATE_ABOVE"), std::string::npos);
  EXPECT_TRUE(wait_until(
      [&] {
        return windows_.stacking_from_top() ==
               std::vector<WindowId>{WindowId(pet), WindowId(work), WindowId(card)};
      },
      5s));
  EXPECT_EQ(windows_.foreground(), WindowId(work));

  // Raised by hand, the card stays in its bottom layer; moved to the top layer it is on top.
  session_.x({"xdotool", "windowraise", std::to_string(card)});
  XSync(display_, False);
  EXPECT_EQ(windows_.stacking_from_top().back(), WindowId(card));
  windows_.place(card, Layer::kTopmost, std::nullopt);
  EXPECT_TRUE(wait_until(
      [&] { return states(card).find("_NET_WM_STATE_ABOVE") != std::string::npos; }, 5s));
  EXPECT_EQ(states(card).find("_NET_WM_STATE_BELOW"), std::string::npos);

  windows_.hide(pet);
  EXPECT_TRUE(wait_until([&] { return !windows_.visible(pet); }, 5s));
  EXPECT_EQ(windows_.find_own_window("zi"), WindowId(pet)) << "hidden windows are still found";
}

TEST_F(X11Test, TellsAMinimisedWindow) {
  const Window work = make_window("文档", 0, 0, 300, 200, true);
  EXPECT_FALSE(windows_.minimised(work));
  session_.x({"xdotool", "windowminimize", "--sync", std::to_string(work)});
  EXPECT_TRUE(wait_until([&] { return windows_.minimised(work); }, 5s));
  EXPECT_FALSE(windows_.visible(work));
}

TEST_F(X11Test, ReadsThePointerAndTheLeftButton) {
  session_.x({"xdotool", "mousemove", "--sync", "321", "234"});
  EXPECT_EQ(windows_.cursor(), (Point{321, 234}));
  EXPECT_FALSE(windows_.left_button_down());
  session_.x({"xdotool", "mousedown", "1"});
  EXPECT_TRUE(wait_until([&] { return windows_.left_button_down(); }, 5s));
  session_.x({"xdotool", "mouseup", "1"});
  EXPECT_TRUE(wait_until([&] { return !windows_.left_button_down(); }, 5s));
}

TEST_F(X11Test, MeasuresThePrimaryMonitorWithGtksScale) {
  auto monitor = windows_.primary_monitor();
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->width_px, 1920);
  EXPECT_EQ(monitor->height_px, 1080);
  EXPECT_EQ(monitor->scale, 1.0);
  setenv("GDK_SCALE", "2", 1);
  auto scaled = windows_.primary_monitor();
  unsetenv("GDK_SCALE");
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->scale, 2.0);
}

TEST_F(X11Test, ConcurrentLookupsEachFindTheirOwnWindow) {
  const Window pet = make_window("zi", 0, 0, 20, 20, false);
  const Window card = make_window(kCardTitle, 0, 0, 20, 20, false);
  std::atomic<int> wrong{0};
  auto look = [&](const char* title, Window wanted) {
    for (int i = 0; i < 200; ++i) {
      if (windows_.find_own_window(title) != WindowId(wanted)) ++wrong;
    }
  };
  std::thread a(look, "zi", pet);
  std::thread b(look, kCardTitle, card);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A toolkit that records what it was handed.
class RecordingToolkit final : public ToolkitWindows {
 public:
  std::vector<std::string> calls;
  void place(WindowId window, Layer layer, std::optional<Point> top_left) override {
    calls.push_back(
        "place " + std::to_string(window) + (layer == Layer::kTopmost ? " top" : " bottom") +
        (top_left ? " " + std::to_string(top_left->x) + "," + std::to_string(top_left->y) : ""));
  }
  void show_without_focus(WindowId window) override {
    calls.push_back("show " + std::to_string(window));
  }
  void hide(WindowId window) override { calls.push_back("hide " + std::to_string(window)); }
  std::optional<double> scale() const override { return 1.5; }
};

TEST_F(X11Test, HandsOurWindowsToTheToolkitAndTakesItsScale) {
  RecordingToolkit toolkit;
  X11WindowSystem windows(&toolkit, session_.display());
  const Window pet = make_window("zi", 0, 0, 20, 20, false);
  windows.place(pet, Layer::kTopmost, Point{5, 6});
  windows.place(pet, Layer::kBottom, std::nullopt);
  windows.show_without_focus(pet);
  windows.hide(pet);
  const std::string id = std::to_string(pet);
  EXPECT_EQ(toolkit.calls,
            (std::vector<std::string>{"place " + id + " top 5,6", "place " + id + " bottom",
                                      "show " + id, "hide " + id}));
  EXPECT_FALSE(windows_.visible(pet)) << "the toolkit does the showing, not Xlib";
  auto monitor = windows.primary_monitor();
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->scale, 1.5);
}

TEST(X11WithoutDisplay, AnswersNothingAndDoesNothing) {
  X11WindowSystem windows(nullptr, ":9999");
  EXPECT_EQ(windows.find_own_window("zi"), std::nullopt);
  EXPECT_EQ(windows.cursor(), std::nullopt);
  EXPECT_EQ(windows.primary_monitor(), std::nullopt);
  EXPECT_TRUE(windows.stacking_from_top().empty());
  windows.place(1, Layer::kTopmost, Point{1, 1});
  windows.hide(1);
  EXPECT_FALSE(paint_root_background("/nonexistent.png", ":9999"));
}

// Two colour halves, so the cropping and the centring show in the corners of the screen.
std::filesystem::path two_colour_picture(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      guchar* p = pixels + y * stride + x * 4;
      const bool left = x < width / 2;
      p[0] = left ? 200 : 0;
      p[1] = 0;
      p[2] = left ? 0 : 180;
      p[3] = y < height / 4 ? 0 : 255;  // the top quarter is transparent
    }
  }
  auto path = std::filesystem::temp_directory_path() /
              ("hm-root-" + std::to_string(getpid()) + "-" + std::to_string(width) + ".png");
  gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return path;
}

// The card keeper sleeps on this watch: it answers at a window shown, moved or brought to the
// front, times out when nothing happens, and a stop from another thread ends a long wait.
TEST_F(X11Test, WatchesTheDesktopsChanges) {
  auto changes = windows_.watch_changes();
  ASSERT_NE(changes, nullptr);
  const Window work = make_window("文档 - 编辑器", 0, 0, 300, 200, true);
  EXPECT_TRUE(changes->wait(5s));
  // The window manager's own follow-ups to the map come in a burst: let them pass.
  while (changes->wait(300ms)) {
  }
  EXPECT_FALSE(changes->wait(100ms));

  XMoveWindow(display_, work, 50, 60);
  XSync(display_, False);
  EXPECT_TRUE(changes->wait(5s));
  while (changes->wait(300ms)) {
  }
  session_.x({"xdotool", "windowactivate", "--sync", std::to_string(work)});
  EXPECT_TRUE(changes->wait(5s));

  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    changes->stop();
  });
  const auto started = std::chrono::steady_clock::now();
  while (changes->wait(60s)) {
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  stopper.join();
  EXPECT_FALSE(changes->wait(60s));
}

TEST_F(X11Test, PaintsThePictureOnTheRootWindowAndKeepsItThere) {
  const auto picture = two_colour_picture(160, 90);  // 16:9, like the screen
  ASSERT_TRUE(paint_root_background(picture, session_.display()));
  std::filesystem::remove(picture);
  auto pixel = [&](int x, int y) {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long value = image != nullptr ? XGetPixel(image, 0, 0) : 0;
    if (image != nullptr) XDestroyImage(image);
    return value;
  };
  EXPECT_EQ(pixel(100, 900), 0xc80000u);   // left half: red
  EXPECT_EQ(pixel(1800, 900), 0x0000b4u);  // right half: blue
  EXPECT_EQ(pixel(100, 100), 0xffffffu);   // transparent parts lie on white
  EXPECT_NE(session_.x({"xprop", "-root", "_XROOTPMAP_ID"}).find("pixmap id #"), std::string::npos);
}

TEST_F(X11Test, PaintingCropsAPictureOfAnotherShape) {
  const auto picture = two_colour_picture(400, 90);  // wider than the screen: sides are cut
  ASSERT_TRUE(paint_root_background(picture, session_.display()));
  ASSERT_TRUE(paint_root_background(picture, session_.display())) << "a second paint replaces";
  std::filesystem::remove(picture);
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), 0, 1000, 1920, 1, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // Scaled to 1080 high, the picture is 4800 wide; the middle 1920 show, split at 960.
  EXPECT_EQ(XGetPixel(image, 940, 0), 0xc80000u);
  EXPECT_EQ(XGetPixel(image, 980, 0), 0x0000b4u);
  XDestroyImage(image);
}

}  // namespace
}  // namespace hm

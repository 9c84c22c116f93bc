#include "platform/win32/window_system_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/win32/foreground_probe_win.h"

namespace hm {
namespace {

// Windows of this process with chosen titles. Under Wine they need its X11 driver: the test
// runner gives Wine an Xvfb display.
class WindowSystemWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"HmWindowSystemTest";
    RegisterClassW(&type);
    pet_ = make(L"zi", 10, 10, 220, 250);
    other_ = make(L"禾苗 · 桌面卡片", 100, 100, 372, 560);
    if (pet_ == nullptr || other_ == nullptr) GTEST_SKIP() << "no display to make windows on";
  }
  void TearDown() override {
    if (pet_ != nullptr) DestroyWindow(pet_);
    if (other_ != nullptr) DestroyWindow(other_);
  }
  static HWND make(const wchar_t* title, int x, int y, int width, int height) {
    return CreateWindowExW(WS_EX_TOOLWINDOW, L"HmWindowSystemTest", title, WS_POPUP, x, y, width,
                           height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  static WindowId id(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
  }

  HWND pet_ = nullptr;
  HWND other_ = nullptr;
  Win32WindowSystem windows_;
};

TEST_F(WindowSystemWinTest, FindsOwnWindowsByTheirExactTitleVisibleOrNot) {
  EXPECT_EQ(windows_.find_own_window("zi"), id(pet_));
  EXPECT_EQ(windows_.find_own_window("禾苗 · 桌面卡片"), id(other_));
  EXPECT_FALSE(windows_.find_own_window("Zi").has_value());
  EXPECT_FALSE(windows_.find_own_window("z").has_value());
  EXPECT_EQ(windows_.title(id(other_)), "禾苗 · 桌面卡片");

  // Windows of processes that are not this program's are never found.
  Win32WindowSystem nobody([](std::uint32_t) { return false; });
  EXPECT_FALSE(nobody.find_own_window("zi").has_value());
}

TEST_F(WindowSystemWinTest, PlacesShowsAndHidesWithoutChangingTheSize) {
  EXPECT_FALSE(windows_.visible(id(pet_)));
  windows_.place(id(pet_), Layer::kTopmost, Point{300, 400});
  windows_.show_without_focus(id(pet_));
  EXPECT_TRUE(windows_.visible(id(pet_)));
  EXPECT_FALSE(windows_.minimised(id(pet_)));
  EXPECT_EQ(windows_.rect(id(pet_)), (Rect{300, 400, 520, 650}));
  EXPECT_NE(GetWindowLongW(pet_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // Only the layer: the corner stays where it is.
  windows_.place(id(pet_), Layer::kBottom, std::nullopt);
  EXPECT_EQ(windows_.rect(id(pet_)), (Rect{300, 400, 520, 650}));
  EXPECT_EQ(GetWindowLongW(pet_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  windows_.hide(id(pet_));
  EXPECT_FALSE(windows_.visible(id(pet_)));
}

TEST_F(WindowSystemWinTest, ListsTheStackFromTheTopAndAnswersThePointerAndTheMonitor) {
  windows_.show_without_focus(id(other_));
  windows_.show_without_focus(id(pet_));
  windows_.place(id(pet_), Layer::kTopmost, std::nullopt);
  const auto stack = windows_.stacking_from_top();
  const auto pet = std::find(stack.begin(), stack.end(), id(pet_));
  const auto other = std::find(stack.begin(), stack.end(), id(other_));
  ASSERT_NE(pet, stack.end());
  ASSERT_NE(other, stack.end());
  EXPECT_LT(pet, other);

  EXPECT_TRUE(windows_.cursor().has_value());
  auto monitor = windows_.primary_monitor();
  ASSERT_TRUE(monitor.has_value());
  EXPECT_GT(monitor->width_px, 0);
  EXPECT_GT(monitor->height_px, 0);
  EXPECT_GE(monitor->scale, 1.0);
  // A window that is gone answers nothing.
  DestroyWindow(other_);
  other_ = nullptr;
  EXPECT_FALSE(windows_.rect(id(reinterpret_cast<HWND>(0x7ffffff0))).has_value());
}

// The sampler's look at the window in front: this process, its image path and the title.
TEST_F(WindowSystemWinTest, TheForegroundProbeNamesTheWindowInFront) {
  ShowWindow(other_, SW_SHOW);
  SetForegroundWindow(other_);
  if (GetForegroundWindow() != other_) GTEST_SKIP() << "the display gives no window the focus";
  const ForegroundSample sample = WindowsForegroundProbe().sample();
  EXPECT_TRUE(sample.has_window);
  EXPECT_EQ(sample.pid, GetCurrentProcessId());
  EXPECT_EQ(sample.title, "禾苗 · 桌面卡片");
  ASSERT_TRUE(sample.image_path.has_value());
  EXPECT_TRUE(sample.image_path->ends_with(".exe")) << *sample.image_path;
  EXPECT_EQ(windows_.foreground(), id(other_));
}

}  // namespace
}  // namespace hm

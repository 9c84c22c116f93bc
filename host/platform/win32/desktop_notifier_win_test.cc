#include "platform/win32/desktop_notifier_win.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "platform/win32/tray_icon.h"

namespace hm {
namespace {

TEST(TrayBalloon, FitsTextsIntoTheBalloonsFieldsWithoutSplittingAPair) {
  struct Case {
    const char* name;
    std::wstring text;
    std::size_t units;
    std::wstring fitted;
  };
  const Case cases[] = {
      {"short enough", L"到点了", 63, L"到点了"},
      {"exactly the room", L"abcd", 4, L"abcd"},
      {"cut with an ellipsis", L"abcdef", 4, L"abc…"},
      {"a pair at the cut goes whole", L"ab\U0001F33Fcd", 4, L"ab…"},
      {"a pair before the cut stays", L"a\U0001F33Fcd", 4, L"a\U0001F33F…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win32::fit_utf16(c.text, c.units), c.fitted);
  }
}

TEST(TrayBalloon, ShowsNothingBeforeTheTrayExists) {
  TrayBalloonNotifier notifier;
  EXPECT_FALSE(notifier.notify("任务到点了", "「写周报」17:00 截止"));
}

// The program's tray window and icon, as the tray makes them.
TEST(TrayBalloon, ShowsFromThisProgramsTrayIcon) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = win32::kTrayWindowClass;
  RegisterClassExW(&type);
  HWND window = CreateWindowExW(0, win32::kTrayWindowClass, L"hm-tray", WS_OVERLAPPED, 0, 0, 0, 0,
                                nullptr, nullptr, type.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = win32::kTrayIconId;
  icon.uFlags = NIF_TIP;
  if (!Shell_NotifyIconW(NIM_ADD, &icon)) {
    DestroyWindow(window);
    GTEST_SKIP() << "no notification area here to add an icon to";
  }
  TrayBalloonNotifier notifier;
  EXPECT_TRUE(notifier.notify("任务到点了", std::string(400, 'x')));
  EXPECT_TRUE(notifier.notify("专注结束", ""));
  Shell_NotifyIconW(NIM_DELETE, &icon);
  DestroyWindow(window);
}

}  // namespace
}  // namespace hm

#include "platform/win32/desktop_wallpaper_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>

#include "core/utf8_path.h"
#include "platform/win32/process_launcher_win.h"

namespace hm {
namespace {

constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";

std::optional<std::wstring> desktop_value(const wchar_t* name) {
  wchar_t text[1024];
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(text);
}

void set_desktop_value(const wchar_t* name, const std::optional<std::wstring>& value) {
  if (!value) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, name);
    return;
  }
  RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, name, REG_SZ, value->c_str(),
                  static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
}

// The real "reg" program writes the three values, a path with spaces and Chinese included; the
// user's own values are put back afterwards.
TEST(WindowsDesktopWallpaper, StoresTheThreeValuesThroughReg) {
  const wchar_t* names[] = {L"WallpaperStyle", L"TileWallpaper", L"Wallpaper"};
  std::map<std::wstring, std::optional<std::wstring>> before;
  for (const wchar_t* name : names) before[name] = desktop_value(name);

  WindowsProcessLauncher launcher;
  WindowsDesktopWallpaper wallpaper(launcher);
  wallpaper.store(utf8_path("C:\\Users\\张三\\My Data\\wallpaper\\desktop_1.jpg"));
  EXPECT_EQ(desktop_value(L"WallpaperStyle"), L"10");
  EXPECT_EQ(desktop_value(L"TileWallpaper"), L"0");
  EXPECT_EQ(desktop_value(L"Wallpaper"), L"C:\\Users\\张三\\My Data\\wallpaper\\desktop_1.jpg");

  for (const wchar_t* name : names) set_desktop_value(name, before[name]);
}

TEST(RegAddDesktopValue, IsOneArgumentVectorWithTheValueAsOneArgument) {
  EXPECT_EQ(reg_add_desktop_value("Wallpaper", "C:\\a b\\c.jpg"),
            (std::vector<std::string>{"reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                                      "Wallpaper", "/t", "REG_SZ", "/d", "C:\\a b\\c.jpg", "/f"}));
}

}  // namespace
}  // namespace hm

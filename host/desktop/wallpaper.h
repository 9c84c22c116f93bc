#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.h"
#include "core/result.h"
#include "platform/clock.h"
#include "platform/desktop_wallpaper.h"

namespace hm::desktop {

inline constexpr const char* kWallpaperFolderName = "wallpaper";
// Anything smaller counts as a broken or empty picture.
inline constexpr std::uintmax_t kMinPictureBytes = 1024;

// Where the data directory is, asked anew at every call; nothing when it cannot be found.
using DataDirectoryLocator = std::function<std::optional<std::filesystem::path>()>;

// What the wallpaper commands work with. All of it must outlive the command table.
struct WallpaperServices {
  DataDirectoryLocator data_directory;
  DesktopWallpaper& desktop;
  const Clock& clock;
};

// Removes every file of `folder` whose name is longer than six characters, begins with "desktop"
// and ends with ".jpg". Errors, an unreadable folder among them, are ignored.
void remove_old_wallpapers(const std::filesystem::path& folder);

// Makes the file the desktop wallpaper: checks it is at least 1024 bytes, stores the setting,
// then asks the desktop twice, 150 ms apart. Answers the file's canonical path when either
// asking took; "系统拒绝了壁纸设置" when both failed.
Result<std::filesystem::path> apply_wallpaper_file(const std::filesystem::path& file,
                                                   DesktopWallpaper& desktop, const Clock& clock);

// set_desktop_wallpaper_b64: decodes, checks the size, writes "desktop_<now ms>.jpg" into the
// wallpaper folder after removing the older ones, and applies it.
Result<std::filesystem::path> set_wallpaper_from_base64(std::string_view data,
                                                        const WallpaperServices& services);

// set_desktop_wallpaper: writes the bytes to "desktop.<ext>" ("desktop.jpg" without `ext`),
// replacing an earlier file of that name, and applies it. `ext` must be 1 to 16 letters or
// digits, so the name can never leave the wallpaper folder.
Result<std::filesystem::path> set_wallpaper_from_bytes(const std::vector<std::uint8_t>& data,
                                                       const std::optional<std::string>& ext,
                                                       const WallpaperServices& services);

// Fills the handlers of set_desktop_wallpaper_b64 and set_desktop_wallpaper.
void install_wallpaper_commands(CommandTable& table, WallpaperServices services);

}  // namespace hm::desktop

#include "desktop/wallpaper.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

#include "core/atomic_file.h"
#include "core/utf8_path.h"
#include "desktop/base64_decode.h"

namespace hm::desktop {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadable = "图片数据解析失败";
constexpr const char* kTooSmall = "图片数据太小，可能是空图";
constexpr const char* kBrokenFile = "壁纸文件写坏了";
constexpr const char* kRefused = "系统拒绝了壁纸设置";
constexpr const char* kNoDataDirectory = "找不到数据目录";
constexpr const char* kBadExtension = "图片扩展名不对：只能是字母和数字";
constexpr std::chrono::milliseconds kSecondAsk{150};

Result<fs::path> wallpaper_folder(const DataDirectoryLocator& locate) {
  auto data = locate ? locate() : std::nullopt;
  if (!data) return Failure{kNoDataDirectory};
  fs::path folder = *data / kWallpaperFolderName;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Failure{ec.message()};
  return folder;
}

Result<fs::path> write_picture(const fs::path& file, const std::vector<std::uint8_t>& data) {
  auto written = write_file_atomically(
      file, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) return Failure{written.error()};
  return file;
}

bool is_plain_extension(const std::string& ext) {
  return !ext.empty() && ext.size() <= 16 && std::all_of(ext.begin(), ext.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
}

// A path as UI text: bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const fs::path& path) {
  return Json::parse(Json(utf8_text(path)).dump(-1, ' ', false, Json::error_handler_t::replace))
      .get<std::string>();
}

Result<Json> answer(const Result<fs::path>& applied) {
  if (!applied) return Failure{applied.error()};
  return Json(path_text(applied.value()));
}

}  // namespace

void remove_old_wallpapers(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 6 || !name.starts_with("desktop") || !name.ends_with(".jpg")) continue;
    std::error_code ignored;
    if (entry.is_directory(ignored)) continue;
    fs::remove(entry.path(), ignored);
  }
}

Result<fs::path> apply_wallpaper_file(const fs::path& file, DesktopWallpaper& desktop,
                                      const Clock& clock) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return Failure{ec.message()};
  if (size < kMinPictureBytes) return Failure{kBrokenFile};
  fs::path path = fs::canonical(file, ec);
  if (ec) path = file;
  desktop.store(path);
  const bool first = desktop.show(path);
  clock.sleep_for(kSecondAsk);
  const bool second = desktop.show(path);
  if (!first && !second) return Failure{kRefused};
  return path;
}

Result<fs::path> set_wallpaper_from_base64(std::string_view data,
                                           const WallpaperServices& services) {
  auto bytes = decode_base64(data);
  if (!bytes) return Failure{kUnreadable};
  if (bytes->size() < kMinPictureBytes) return Failure{kTooSmall};
  auto folder = wallpaper_folder(services.data_directory);
  if (!folder) return Failure{folder.error()};
  // Every wallpaper gets a name of its own, so the desktop never shows a cached older picture.
  remove_old_wallpapers(folder.value());
  const fs::path file =
      folder.value() / ("desktop_" + std::to_string(services.clock.now_ms()) + ".jpg");
  auto written = write_picture(file, *bytes);
  if (!written) return Failure{written.error()};
  return apply_wallpaper_file(file, services.desktop, services.clock);
}

Result<fs::path> set_wallpaper_from_bytes(const std::vector<std::uint8_t>& data,
                                          const std::optional<std::string>& ext,
                                          const WallpaperServices& services) {
  const std::string extension = ext.value_or("jpg");
  if (!is_plain_extension(extension)) return Failure{kBadExtension};
  auto folder = wallpaper_folder(services.data_directory);
  if (!folder) return Failure{folder.error()};
  auto written = write_picture(folder.value() / ("desktop." + extension), data);
  if (!written) return Failure{written.error()};
  return apply_wallpaper_file(written.value(), services.desktop, services.clock);
}

void install_wallpaper_commands(CommandTable& table, WallpaperServices services) {
  (void)table.set_handler("set_desktop_wallpaper_b64", [services](const Args& args) {
    return answer(set_wallpaper_from_base64(args.text("data"), services));
  });
  (void)table.set_handler("set_desktop_wallpaper", [services](const Args& args) {
    return answer(
        set_wallpaper_from_bytes(args.bytes("data"), args.optional_text("ext"), services));
  });
}

}  // namespace hm::desktop

#pragma once

#include <filesystem>

namespace hm {

// The operating system's desktop wallpaper. `picture` is an absolute path to a JPEG or PNG file.
class DesktopWallpaper {
 public:
  virtual ~DesktopWallpaper() = default;
  // Writes the desktop's stored wallpaper settings: this picture, filling the screen and cropped
  // where its shape differs. The outcome is not reported; show() tells whether it took.
  virtual void store(const std::filesystem::path& picture) = 0;
  // Asks the desktop to show the picture now; true when the desktop accepted it.
  virtual bool show(const std::filesystem::path& picture) = 0;
};

}  // namespace hm

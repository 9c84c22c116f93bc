#include "platform/linux/autostart_xdg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace hm {
namespace {

namespace fs = std::filesystem;

class FolderPaths final : public SystemPaths {
 public:
  explicit FolderPaths(fs::path root) : root_(std::move(root)) {}
  std::optional<fs::path> executable_path() const override { return root_ / "app" / "hmdesktop"; }
  std::optional<fs::path> roaming_app_data() const override { return root_ / "config"; }
  fs::path temp_dir() const override { return root_ / "tmp"; }
  bool user_can_write(const fs::path&) const override { return true; }

 private:
  fs::path root_;
};

TEST(XdgAutostart, AFailedEnableLeavesNoTemporaryFile) {
  const fs::path root = fs::temp_directory_path() / ("hm-autostart-" + std::to_string(getpid()));
  fs::remove_all(root);
  FolderPaths paths(root);
  XdgAutostart autostart(paths);
  const fs::path folder = root / "config" / "autostart";

  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_TRUE(autostart.is_enabled());
  ASSERT_TRUE(autostart.disable().ok());

  // A folder with something in it where the entry goes: the rename fails.
  fs::create_directories(folder / "cn.hemiao.hmdesktop.desktop" / "inside");
  auto enabled = autostart.enable();
  ASSERT_FALSE(enabled.ok());
  EXPECT_TRUE(enabled.error().starts_with("写入失败：")) << enabled.error();
  EXPECT_FALSE(fs::exists(folder / "cn.hemiao.hmdesktop.desktop.tmp"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace hm

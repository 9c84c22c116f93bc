#include "platform/win32/system_paths_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace hm {
namespace {

TEST(WindowsSystemPaths, NamesTheProgramTheRoamingFolderAndTheTemporaryFolder) {
  WindowsSystemPaths paths;
  auto executable = paths.executable_path();
  ASSERT_TRUE(executable.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(*executable));
  EXPECT_EQ(executable->extension(), ".exe");

  auto roaming = paths.roaming_app_data();
  ASSERT_TRUE(roaming.has_value());
  EXPECT_TRUE(roaming->is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(*roaming));
  EXPECT_EQ(paths.per_user_folder(), *roaming / "cn.hemiao.hmdesktop");

  EXPECT_TRUE(std::filesystem::is_directory(paths.temp_dir()));
}

TEST(WindowsSystemPaths, UserCanWriteAFolderThatTakesAFileAndLeavesNothingBehind) {
  WindowsSystemPaths paths;
  const auto folder = paths.temp_dir() / ("hm-write-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(paths.user_can_write(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_FALSE(paths.user_can_write(folder / "missing"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hm

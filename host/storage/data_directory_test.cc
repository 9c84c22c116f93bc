#include "storage/data_directory.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/testing/test_folder.h"
#include "core/utf8_path.h"
#include "platform/fake/fake_platform.h"

namespace hm::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

constexpr const char* kReadme = "这个文件夹里是你的数据.txt";

class DataDirectoryTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    paths_.executable = root_.path() / "app" / "hmdesktop";
    paths_.roaming = root_.path() / "roaming";
    paths_.temp = root_.path() / "tmp";
    fs::create_directories(root_.path() / "app");
  }
  fs::path data() const { return root_.path() / "app" / "data"; }
  fs::path per_user() const { return root_.path() / "roaming" / "cn.hemiao.hmdesktop"; }

  TestFolder root_;
  fake::FakeSystemPaths paths_;
};

TEST_F(DataDirectoryTest, FreshCopyGetsDataFolderWithReadmeOnly) {
  auto database = resolve_database_path(paths_);
  ASSERT_TRUE(database.has_value());
  EXPECT_EQ(*database, data() / "hemiao.db");
  EXPECT_EQ(data_directory(paths_), data());

  // Only the read-me: no write test, no temporary file, no database yet.
  EXPECT_EQ(testing::names_in(data()), std::vector<std::string>{kReadme});
  const std::string readme = read_file(data() / utf8_path(kReadme));
  EXPECT_EQ(readme,
            "hemiao.db 是你的全部数据（任务、日志、便利签、设置）。\r\n"
            "想备份：把整个 data 文件夹复制一份即可。\r\n"
            "想换电脑：连同 exe 和 data 一起拷过去。\r\n"
            "backups 文件夹里是最近 14 天的自动快照。\r\n");
  EXPECT_EQ(readme.size(), 248u);
}

TEST_F(DataDirectoryTest, UnusableExecutableFolderFallsBackToPerUserFolder) {
  struct Case {
    const char* name;
    std::function<void(DataDirectoryTest&)> arrange;
  };
  // Running as root ignores permission bits, so each case blocks the folder another way.
  const Case cases[] = {
      {"executable's folder is a file",
       [](DataDirectoryTest& t) {
         write_file(t.root_.path() / "blocker", "x");
         t.paths_.executable = t.root_.path() / "blocker" / "hmdesktop";
       }},
      {"data is a file", [](DataDirectoryTest& t) { write_file(t.data(), "x"); }},
      {"write test cannot be written",
       [](DataDirectoryTest& t) { fs::create_directories(t.data() / ".write-test"); }},
      {"folder under /proc",
       [](DataDirectoryTest& t) { t.paths_.executable = "/proc/self/hmdesktop"; }},
      {"no executable path", [](DataDirectoryTest& t) { t.paths_.executable.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataDirectoryTest& t = *this;
    fs::remove_all(t.root_.path() / "app");
    fs::remove_all(t.root_.path() / "roaming");
    fs::create_directories(t.root_.path() / "app");
    t.paths_.executable = t.root_.path() / "app" / "hmdesktop";
    c.arrange(t);

    auto database = resolve_database_path(paths_);
    ASSERT_TRUE(database.has_value());
    EXPECT_EQ(*database, per_user() / "hemiao.db");
    EXPECT_TRUE(fs::is_directory(per_user()));
    EXPECT_EQ(data_directory(paths_), per_user());
    EXPECT_FALSE(fs::exists(per_user() / utf8_path(kReadme)));
  }
}

TEST_F(DataDirectoryTest, NothingWhenNeitherPlaceCanBeHad) {
  paths_.executable.reset();
  paths_.roaming.reset();
  EXPECT_FALSE(resolve_database_path(paths_).has_value());
  EXPECT_FALSE(data_directory(paths_).has_value());
}

TEST_F(DataDirectoryTest, EveryCallResolvesAgain) {
  write_file(data(), "x");
  EXPECT_EQ(resolve_database_path(paths_), per_user() / "hemiao.db");
  fs::remove(data());
  EXPECT_EQ(resolve_database_path(paths_), data() / "hemiao.db");
}

TEST_F(DataDirectoryTest, OlderPerUserDatabaseIsCopiedOverOnlyWhenDataHasNone) {
  struct Case {
    const char* name;
    const char* in_data;  // nullptr: none
    std::string expected_in_data;
  };
  const Case cases[] = {
      {"data folder empty", nullptr, "old per-user db"},
      {"both present", "portable db", "portable db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    write_file(per_user() / "hemiao.db", "old per-user db");
    if (c.in_data != nullptr) write_file(data() / "hemiao.db", c.in_data);

    EXPECT_EQ(resolve_database_path(paths_), data() / "hemiao.db");
    EXPECT_EQ(read_file(data() / "hemiao.db"), c.expected_in_data);
    EXPECT_EQ(read_file(per_user() / "hemiao.db"), "old per-user db");
  }
}

TEST_F(DataDirectoryTest, EditedReadmeIsRewritten) {
  ASSERT_TRUE(resolve_database_path(paths_).has_value());
  const std::string standard = read_file(data() / utf8_path(kReadme));
  ASSERT_EQ(standard, readme_text());
  std::string same_length = standard;
  same_length[0] = 'H';
  const std::string edits[] = {"my own notes", same_length, standard + "more", ""};
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.substr(0, 20));
    write_file(data() / utf8_path(kReadme), edit);
    ASSERT_TRUE(resolve_database_path(paths_).has_value());
    EXPECT_EQ(read_file(data() / utf8_path(kReadme)), standard);
  }
}

}  // namespace
}  // namespace hm::storage

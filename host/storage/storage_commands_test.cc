#include "storage/storage_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/command_rows.h"
#include "core/testing/test_folder.h"
#include "core/utf8_path.h"
#include "platform/fake/fake_platform.h"

namespace hm::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

class StorageCommandsTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    fake_.paths.executable = root_.path() / "app" / "hmdesktop";
    fake_.paths.roaming = root_.path() / "roaming";
    fs::create_directories(root_.path() / "app");
    fake_.clock.set_now_ms(1'700'000'000'123);
    add_command_rows(table_);
    install_storage_commands(table_, fake_.platform);
  }
  Result<Json> call(const char* name, Json args = Json::object()) {
    return table_.dispatch(name, args);
  }
  fs::path data() const { return root_.path() / "app" / "data"; }
  fs::path per_user() const { return root_.path() / "roaming" / "cn.hemiao.hmdesktop"; }
  // Makes the folder beside the executable unusable: its parent is a regular file.
  void block_executable_folder() {
    write_file(root_.path() / "blocker", "x");
    fake_.paths.executable = root_.path() / "blocker" / "hmdesktop";
  }

  TestFolder root_;
  fake::FakePlatform fake_;
  CommandTable table_;
};

TEST_F(StorageCommandsTest, SaveThenLoadThroughTheTable) {
  auto fresh = call("state_load", {{"key", "app_state"}});
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  EXPECT_EQ(fresh.value(), Json(nullptr));

  ASSERT_TRUE(call("state_save", {{"key", "app_state"}, {"value", R"({"v":1})"}}).ok());
  fake_.clock.advance_ms(250);
  auto saved = call("state_save", {{"key", "app_state"}, {"value", R"({"任务":[]})"}});
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.value(), Json(nullptr));

  auto loaded = call("state_load", {{"key", "app_state"}});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value(), Json(R"({"任务":[]})"));

  // The row's time is the clock's at the second save, read with SQLite directly.
  sqlite3* raw = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(utf8_text(data() / "hemiao.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(raw, "SELECT count(*), max(updated_at) FROM kv", -1, &statement, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(statement, 0), 1);
  EXPECT_EQ(sqlite3_column_int64(statement, 1), 1'700'000'000'373);
  sqlite3_finalize(statement);
}

TEST_F(StorageCommandsTest, NoPlaceAtAllGivesTheFixedAnswers) {
  fake_.paths.executable.reset();
  fake_.paths.roaming.reset();
  struct Case {
    const char* name;
    Json args;
    bool ok;
    Json value;
    const char* error;
  };
  const Case cases[] = {
      {"state_load", {{"key", "k"}}, false, nullptr, "no config dir"},
      {"state_save", {{"key", "k"}, {"value", "v"}}, false, nullptr, "no config dir"},
      {"data_dir", Json::object(), true, "", ""},
      {"export_file", {{"name", "a.md"}, {"content", "x"}}, false, nullptr, "找不到数据目录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = call(c.name, c.args);
    ASSERT_EQ(result.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(result.value(), c.value);
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST_F(StorageCommandsTest, DataDirAndExportsFollowTheResolvedFolder) {
  struct Case {
    const char* name;
    bool blocked;
    fs::path (StorageCommandsTest::*expected)() const;
  };
  const Case cases[] = {
      {"portable data folder", false, &StorageCommandsTest::data},
      {"executable folder unusable", true, &StorageCommandsTest::per_user},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.blocked) block_executable_folder();
    const fs::path expected = (this->*c.expected)();
    auto dir = call("data_dir");
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir.value(), Json(expected.string()));

    auto exported = call("export_file", {{"name", "周报.md"}, {"content", "内容"}});
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(exported.value(),
              Json(utf8_text(expected / utf8_path("导出") / utf8_path("周报.md"))));
    EXPECT_EQ(read_file(expected / utf8_path("导出") / utf8_path("周报.md")), "\xEF\xBB\xBF内容");
  }
}

TEST_F(StorageCommandsTest, ExportEncodingDecidesTheByteOrderMark) {
  auto plain =
      call("export_file", {{"name", "a.ics"}, {"content", "BEGIN"}, {"encoding", "utf-8"}});
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(read_file(utf8_path(plain.value().get<std::string>())), "BEGIN");
  auto marked = call("export_file", {{"name", "a.csv"}, {"content", "x"}, {"encoding", nullptr}});
  ASSERT_TRUE(marked.ok()) << marked.error();
  EXPECT_EQ(read_file(utf8_path(marked.value().get<std::string>())), "\xEF\xBB\xBFx");
  auto unknown = call("export_file", {{"name", "b.txt"}, {"content", "x"}, {"encoding", "gbk"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "写入失败：不认识的文件编码“gbk”");
  EXPECT_FALSE(fs::exists(data() / utf8_path("导出") / "b.txt"));
}

#ifndef _WIN32
// Linux only: Windows paths are UTF-16 and always turn into valid UTF-8.
TEST_F(StorageCommandsTest, PathTextReplacesInvalidUtf8) {
  const fs::path odd = root_.path() / "bad\xFFname";
  fs::create_directories(odd);
  fake_.paths.executable = odd / "hmdesktop";
  auto dir = call("data_dir");
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(dir.value(), Json((root_.path() / "bad\xEF\xBF\xBDname" / "data").string()));
  EXPECT_NO_THROW((void)dir.value().dump());
}
#endif

TEST_F(StorageCommandsTest, OpenDirStartsTheOpenerOnlyForExistingPaths) {
  struct Case {
    const char* name;
    std::string path;
    bool launcher_result;
    bool answer;
    std::vector<std::vector<std::string>> launches;
  };
  const std::string existing = utf8_text(root_.path());
  const std::string cwd_dot = utf8_text(fs::absolute("."));
  const Case cases[] = {
      {"missing path", existing + "/nope", true, false, {}},
      {"empty path", "", true, false, {}},
      {"existing folder", existing, true, true, {{kDefaultOpener, existing}}},
      {"opener fails", existing, false, false, {{kDefaultOpener, existing}}},
      {"relative path is made absolute", ".", true, true, {{kDefaultOpener, cwd_dot}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fake;
    fake.launcher.result = c.launcher_result;
    CommandTable table;
    add_command_rows(table);
    install_storage_commands(table, fake.platform);
    auto result = table.dispatch("open_dir", {{"path", c.path}});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), Json(c.answer));
    EXPECT_EQ(fake.launcher.calls(), c.launches);
  }
}

}  // namespace
}  // namespace hm::storage

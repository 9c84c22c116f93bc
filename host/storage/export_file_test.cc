#include "storage/export_file.h"

#include <gtest/gtest.h>

#include "core/testing/test_folder.h"
#include "core/utf8_path.h"

namespace hm::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

constexpr const char* kBom = "\xEF\xBB\xBF";

class ExportFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(data_.path().empty()); }
  fs::path folder() const { return data_.path() / utf8_path("导出"); }
  TestFolder data_;
};

TEST_F(ExportFileTest, NamesAreSanitisedIntoADirectChildOfTheExportFolder) {
  struct Case {
    std::string requested;
    std::string written;
  };
  const Case cases[] = {
      {"a/b:c?.md", "a_b_c_.md"},
      {R"(q"s*l<g>b\p|.txt)", "q_s_l_g_b_p_.txt"},
      {"", "导出.txt"},
      {"   ", "导出.txt"},
      {"\t \n", "导出.txt"},
      {"\u3000\u3000", "导出.txt"},
      {" \u00A0\u2003 ", "导出.txt"},
      {"\u3000周报\u3000", "\u3000周报\u3000"},
#ifdef _WIN32
      {" 前后空格 .txt ", " 前后空格 .txt"},
      {"...", "导出.txt"},
      {"nul.txt", "_nul.txt"},
      {"Com1", "_Com1"},
      {"con .md", "_con .md"},
      {"null.txt", "null.txt"},
      {"a\tb", "a_b"},
#else
      {" 前后空格 .txt ", " 前后空格 .txt "},
      {"...", "..."},
#endif
      {"2024-01-17-工作日志.md", "2024-01-17-工作日志.md"},
      {".", "_"},
      {"..", "__"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"/", "_"},
      {std::string("a\0b.txt", 7), "a_b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    fs::remove_all(folder());
    auto written = export_text(data_.path(), c.requested, "x");
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(written.value(), folder() / utf8_path(c.written));
    EXPECT_EQ(written.value().parent_path(), folder());
    EXPECT_EQ(read_file(folder() / utf8_path(c.written)), std::string(kBom) + "x");
    EXPECT_EQ(testing::names_in(folder()), std::vector<std::string>{c.written});
  }
}

TEST_F(ExportFileTest, RepeatedNamesGetTheNextNumber) {
  struct Case {
    std::string requested;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"周报.md", {"周报.md", "周报-2.md", "周报-3.md"}},
      {"", {"导出.txt", "导出-2.txt"}},
      {"  ", {"导出.txt", "导出-2.txt"}},
      {"notes", {"notes", "notes-2"}},
      {".gitignore", {".gitignore", ".gitignore-2"}},
      {"a.tar.gz", {"a.tar.gz", "a.tar-2.gz"}},
      {".", {"_", "_-2"}},
      {"..", {"__", "__-2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    fs::remove_all(folder());
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      auto written = export_text(data_.path(), c.requested, "round " + std::to_string(i));
      ASSERT_TRUE(written.ok()) << written.error();
      EXPECT_EQ(written.value(), folder() / utf8_path(c.written[i]));
    }
    // Every earlier export kept its own content.
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      EXPECT_EQ(read_file(folder() / utf8_path(c.written[i])),
                kBom + ("round " + std::to_string(i)));
    }
  }
}

TEST_F(ExportFileTest, ByteOrderMarkIsAddedOnlyWhenMissing) {
  struct Case {
    const char* name;
    std::string content;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", "日志\r\nline\n", std::string(kBom) + "日志\r\nline\n"},
      {"already marked", std::string(kBom) + "x", std::string(kBom) + "x"},
      {"empty", "", kBom},
      {"partial mark", "\xEF\xBB", std::string(kBom) + "\xEF\xBB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = export_text(data_.path(), c.name, c.content);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_file(written.value()), c.bytes);
  }
}

TEST_F(ExportFileTest, WithoutTheMarkTheContentIsWrittenAsItIs) {
  auto written = export_text(data_.path(), "日历.ics", "BEGIN:VCALENDAR\r\n", ByteOrderMark::kNone);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(read_file(written.value()), "BEGIN:VCALENDAR\r\n");
}

TEST_F(ExportFileTest, EncodingNamesTheMark) {
  struct Case {
    std::optional<std::string> encoding;
    std::optional<ByteOrderMark> mark;
  };
  const Case cases[] = {
      {std::nullopt, ByteOrderMark::kAdd},
      {"utf-8-bom", ByteOrderMark::kAdd},
      {"utf-8", ByteOrderMark::kNone},
      {"UTF-16", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding.value_or("(none)"));
    EXPECT_EQ(byte_order_mark_of(c.encoding), c.mark);
  }
}

TEST_F(ExportFileTest, AllNumbersTakenFailsInsteadOfOverwriting) {
  write_file(folder() / "r.md", "original");
  for (int n = 2; n <= 998; ++n) write_file(folder() / ("r-" + std::to_string(n) + ".md"), "n");
  auto written = export_text(data_.path(), "r.md", "new");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("写入失败：", 0), 0u) << written.error();
  EXPECT_NE(written.error().find("r.md"), std::string::npos) << written.error();
  EXPECT_EQ(read_file(folder() / "r.md"), "original");
  EXPECT_EQ(read_file(folder() / "r-998.md"), "n");
  EXPECT_FALSE(fs::exists(folder() / "r-999.md"));
}

#ifndef _WIN32
// Linux only: a dangling symbolic link (Windows programs seldom may make one).
TEST_F(ExportFileTest, SomethingOtherThanAFileAtTheNameCountsAsTaken) {
  fs::create_directories(folder() / "a.md");
  fs::create_symlink(data_.path() / "nowhere", folder() / "a-2.md");
  auto written = export_text(data_.path(), "a.md", "x");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written.value(), folder() / "a-3.md");
  EXPECT_FALSE(fs::exists(data_.path() / "nowhere"));
}
#endif

TEST_F(ExportFileTest, FolderAndWriteErrorsCarryTheSystemText) {
  write_file(folder(), "a file where the folder should be");
  auto blocked = export_text(data_.path(), "a.md", "x");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().rfind("创建导出文件夹失败：", 0), 0u) << blocked.error();
  EXPECT_GT(blocked.error().size(), std::string("创建导出文件夹失败：").size());

  fs::remove(folder());
  auto too_long = export_text(data_.path(), std::string(300, 'n') + ".md", "x");
  ASSERT_FALSE(too_long.ok());
#ifdef _WIN32
  EXPECT_EQ(too_long.error().rfind("写入失败：", 0), 0u) << too_long.error();
  EXPECT_GT(too_long.error().size(), std::string("写入失败：").size());
#else
  EXPECT_EQ(too_long.error(), "写入失败：File name too long");
#endif
}

}  // namespace
}  // namespace hm::storage

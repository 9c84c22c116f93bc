#include "desktop/wallpaper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_rows.h"
#include "core/testing/test_folder.h"
#include "desktop/testing/base64_encode.h"
#include "platform/fake/fake_desktop_wallpaper.h"
#include "platform/fake/fake_platform.h"

namespace hm::desktop {
namespace {

namespace fs = std::filesystem;
using hm::testing::names_in;
using hm::testing::read_file;
using hm::testing::TestFolder;
using hm::testing::write_file;
using testing::encode_base64;
using testing::sample_bytes;

constexpr std::int64_t kNow = 1'700'000'000'123;

Json byte_array(const std::vector<std::uint8_t>& bytes) {
  Json array = Json::array();
  for (auto b : bytes) array.push_back(b);
  return array;
}

class WallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    data_ = root_.path() / "data";
    fs::create_directories(data_);
    located_ = data_;
    add_command_rows(table_);
    install_wallpaper_commands(table_, {[this] { return located_; }, desktop_, clock_});
  }
  fs::path folder() const { return data_ / "wallpaper"; }
  Result<Json> b64(const std::string& text) {
    return table_.dispatch("set_desktop_wallpaper_b64", Json{{"data", text}});
  }
  Result<Json> bytes(const std::vector<std::uint8_t>& data, Json ext) {
    Json args{{"data", byte_array(data)}};
    if (!ext.is_discarded()) args["ext"] = ext;
    return table_.dispatch("set_desktop_wallpaper", args);
  }
  std::string in_folder(const std::string& name) const {
    return fs::canonical(folder() / name).string();
  }

  TestFolder root_;
  fs::path data_;
  std::optional<fs::path> located_;
  fake::FakeClock clock_{kNow};
  fake::FakeDesktopWallpaper desktop_;
  CommandTable table_;
};

TEST_F(WallpaperTest, Base64PictureIsWrittenUnderATimeStampedNameAndApplied) {
  const auto picture = sample_bytes(1024);
  std::int64_t asked_again_after = 0;
  clock_.after_sleep = [&](std::int64_t now) { asked_again_after = now - kNow; };
  auto result = b64(encode_base64(picture));
  ASSERT_TRUE(result) << result.error();
  const std::string name = "desktop_" + std::to_string(kNow) + ".jpg";
  EXPECT_EQ(result.value(), Json(in_folder(name)));
  EXPECT_EQ(read_file(folder() / name), std::string(picture.begin(), picture.end()));
  const std::string path = in_folder(name);
  EXPECT_EQ(desktop_.calls(),
            (std::vector<std::string>{"store " + path, "show " + path, "show " + path}));
  EXPECT_EQ(asked_again_after, 150);
}

TEST_F(WallpaperTest, Base64FailuresAnswerTheirTextsAndWriteNothing) {
  struct Case {
    const char* what;
    std::string data;
    std::optional<fs::path> data_directory;
    const char* error;
  };
  const std::string good = encode_base64(sample_bytes(2000));
  const Case cases[] = {
      {"URL-safe minus", "ab-d" + good, data_, "图片数据解析失败"},
      {"URL-safe underscore", good + "_", data_, "图片数据解析失败"},
      {"1023 bytes", encode_base64(sample_bytes(1023)), data_, "图片数据太小，可能是空图"},
      {"no data directory", good, std::nullopt, "找不到数据目录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    located_ = c.data_directory;
    auto result = b64(c.data);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_TRUE(desktop_.calls().empty());
  }
}

TEST_F(WallpaperTest, AFolderThatCannotBeMadeAnswersTheSystemsText) {
  write_file(folder(), "a file where the folder should be");
  auto result = b64(encode_base64(sample_bytes(1024)));
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
  EXPECT_EQ(read_file(folder()), "a file where the folder should be");
}

TEST_F(WallpaperTest, ASecondBase64CallLeavesOnlyTheNewerTimeStampedFile) {
  fs::create_directories(folder() / "desktop_folder.jpg");
  for (const char* name : {"desktop.jpg", "desktop.png", "mydesktop.jpg", "desktop_1.JPG"}) {
    write_file(folder() / name, "x");
  }
  ASSERT_TRUE(b64(encode_base64(sample_bytes(1024, 1))));
  clock_.set_now_ms(kNow + 5000);
  ASSERT_TRUE(b64(encode_base64(sample_bytes(1024, 2))));
  EXPECT_EQ(names_in(folder()),
            (std::vector<std::string>{"desktop.png", "desktop_1.JPG",
                                      "desktop_" + std::to_string(kNow + 5000) + ".jpg",
                                      "desktop_folder.jpg", "mydesktop.jpg"}));
}

TEST_F(WallpaperTest, BytesAreWrittenUnderTheirExtensionAndApplied) {
  struct Case {
    const char* what;
    Json ext;
    const char* name;
  };
  const Case cases[] = {
      {"png", "png", "desktop.png"},
      {"no ext", Json(Json::value_t::discarded), "desktop.jpg"},
      {"null ext", nullptr, "desktop.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(folder() / c.name, "an earlier picture");
    const auto picture = sample_bytes(1500);
    auto result = bytes(picture, c.ext);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value(), Json(in_folder(c.name)));
    EXPECT_EQ(read_file(folder() / c.name), std::string(picture.begin(), picture.end()));
    EXPECT_EQ(desktop_.calls().back(), "show " + in_folder(c.name));
  }
}

TEST_F(WallpaperTest, AnExtensionThatIsNotPlainLettersAndDigitsIsRefused) {
  for (const char* ext : {"../../evil", "png/x", "", "j.pg", "a b"}) {
    SCOPED_TRACE(ext);
    auto result = bytes(sample_bytes(1500), ext);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "图片扩展名不对：只能是字母和数字");
  }
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_EQ(names_in(root_.path()), (std::vector<std::string>{"data"}));
}

TEST_F(WallpaperTest, ASmallFileIsWrittenButNotApplied) {
  auto result = bytes(sample_bytes(1023), "png");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "壁纸文件写坏了");
  EXPECT_EQ(fs::file_size(folder() / "desktop.png"), 1023u);
  EXPECT_TRUE(desktop_.calls().empty());
}

TEST_F(WallpaperTest, TheDesktopIsAskedTwiceAndOneYesIsEnough) {
  struct Case {
    std::deque<bool> answers;
    bool ok;
  };
  const Case cases[] = {
      {{true, true}, true}, {{false, true}, true}, {{true, false}, true}, {{false, false}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<bool>(c.answers.begin(), c.answers.end())));
    desktop_.answers = c.answers;
    auto result = b64(encode_base64(sample_bytes(1024)));
    EXPECT_EQ(result.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(result.error(), "系统拒绝了壁纸设置");
    }
    EXPECT_TRUE(desktop_.answers.empty()) << "both asks happen";
    // The file stays even when the desktop refused it.
    EXPECT_EQ(names_in(folder()).size(), 1u);
  }
}

}  // namespace
}  // namespace hm::desktop

#include "platform/linux/desktop_wallpaper_linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace hm {
namespace {

using Argv = std::vector<std::string>;

constexpr const char* kPicture = "/home/小李/数据/wallpaper/desktop_1.jpg";
constexpr const char* kUri =
    "'file:///home/%E5%B0%8F%E6%9D%8E/%E6%95%B0%E6%8D%AE/wallpaper/desktop_1.jpg'";

// A gsettings that has the GNOME background schema and remembers what was set.
struct FakeGsettings {
  bool has_schema = true;
  bool keeps_changes = true;
  std::string picture_uri = "'file:///usr/share/backgrounds/old.jpg'";

  std::optional<ProcessOutcome> operator()(const Argv& argv) {
    if (argv.size() >= 2 && argv[1] == "writable") {
      return ProcessOutcome{has_schema ? 0 : 1, has_schema ? "true\n" : ""};
    }
    if (argv.size() == 5 && argv[1] == "set" && argv[3] == "picture-uri" && keeps_changes) {
      picture_uri = argv[4];
    }
    if (argv.size() == 4 && argv[1] == "get") return ProcessOutcome{0, picture_uri + "\n"};
    return ProcessOutcome{};
  }
};

class LinuxWallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_.respond = [this](const Argv& argv) { return gsettings_(argv); };
  }
  LinuxDesktopWallpaper make() {
    return LinuxDesktopWallpaper(launcher_, [this](const std::filesystem::path& picture) {
      painted_.push_back(picture.string());
      return paint_answer_;
    });
  }

  FakeGsettings gsettings_;
  fake::FakeProcessLauncher launcher_;
  std::vector<std::string> painted_;
  bool paint_answer_ = true;
};

TEST_F(LinuxWallpaperTest, SetsTheGnomeBackgroundWithArgumentVectorsAndReadsItBack) {
  auto wallpaper = make();
  wallpaper.store(kPicture);
  EXPECT_TRUE(wallpaper.show(kPicture));
  const std::string schema = "org.gnome.desktop.background";
  EXPECT_EQ(launcher_.runs(), (std::vector<Argv>{
                                  {"gsettings", "writable", schema, "picture-uri"},
                                  {"gsettings", "set", schema, "picture-options", "'zoom'"},
                                  {"gsettings", "set", schema, "picture-uri", kUri},
                                  {"gsettings", "set", schema, "picture-uri-dark", kUri},
                                  {"gsettings", "get", schema, "picture-uri"},
                              }));
  EXPECT_TRUE(painted_.empty());
}

TEST_F(LinuxWallpaperTest, AChangeTheSettingsDroppedIsARefusal) {
  gsettings_.keeps_changes = false;
  auto wallpaper = make();
  EXPECT_FALSE(wallpaper.show(kPicture));
  launcher_.respond = [](const Argv&) { return std::nullopt; };  // gsettings vanished
  EXPECT_FALSE(wallpaper.show(kPicture));
}

TEST_F(LinuxWallpaperTest, WithoutTheGnomeSchemaTheRootWindowIsPainted) {
  struct Case {
    const char* what;
    bool gsettings_present;
    bool painted;
  };
  const Case cases[] = {
      {"schema missing", true, true},
      {"gsettings missing", false, true},
      {"painting failed", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gsettings_.has_schema = false;
    painted_.clear();
    paint_answer_ = c.painted;
    fake::FakeProcessLauncher launcher;
    launcher.respond = [this, present = c.gsettings_present](const Argv& argv) {
      return present ? gsettings_(argv) : std::nullopt;
    };
    LinuxDesktopWallpaper wallpaper(launcher, [this](const std::filesystem::path& picture) {
      painted_.push_back(picture.string());
      return paint_answer_;
    });
    wallpaper.store(kPicture);
    EXPECT_EQ(wallpaper.show(kPicture), c.painted);
    EXPECT_EQ(painted_, (std::vector<std::string>{kPicture}));
    EXPECT_EQ(launcher.runs().size(), 1u) << "only the one look for the schema";
  }
}

TEST(FileUri, KeepsUnreservedCharactersAndEscapesEveryOtherByte) {
  EXPECT_EQ(file_uri("/a b/it's/100%/x~y_z-1.jpg"), "file:///a%20b/it%27s/100%25/x~y_z-1.jpg");
  EXPECT_EQ(file_uri("/数据"), "file:///%E6%95%B0%E6%8D%AE");
}

}  // namespace
}  // namespace hm

#include "storage/placement_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/testing/test_folder.h"
#include "platform/fake/fake_platform.h"

namespace hm::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

class PlacementFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    paths_.roaming = root_.path() / "roaming";
  }
  fs::path per_user() const { return root_.path() / "roaming" / "cn.hemiao.hmdesktop"; }
  fs::path cfg() const { return per_user() / "windows.cfg"; }
  fs::path json() const { return per_user() / "windows.json"; }
  void reset_files() {
    fs::remove(cfg());
    fs::remove(json());
  }

  TestFolder root_;
  fake::FakeSystemPaths paths_;
  PlacementFiles files_{paths_};
};

TEST_F(PlacementFilesTest, ReadsOnOffByTheFileRules) {
  struct Case {
    const char* content;  // nullptr: no file
    bool pet;
    bool card;
  };
  const Case cases[] = {
      {nullptr, true, true},
      {"pet=false\n", false, true},
      {"pet=1\ncard=0\n", true, false},
      {"pet=TRUE\ncard=yes\n", true, false},
      {"pet= true \ncard=\n", true, false},
      {"pet=\ttrue\t\ncard=  \n", true, false},
      {"pet=True=extra\ncard=false=true\n", true, false},
      {"pet=false\r\ncard=false\r\n", false, false},
      {"pet\ncard=true\n", false, true},
      {"Pet=false\n card=false\n", true, true},
      {"pet=false\npet=true\n", false, true},
      {"\n\ncard=false", true, false},
      {"pet=truee\ncard=t\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content == nullptr ? "no file" : c.content);
    reset_files();
    if (c.content != nullptr) write_file(cfg(), c.content);
    EXPECT_EQ(files_.read_on_off("pet"), c.pet);
    EXPECT_EQ(files_.read_on_off("card"), c.card);
  }
}

TEST_F(PlacementFilesTest, SetOnOffWritesBothLines) {
  struct Case {
    const char* before;  // nullptr: no file
    const char* name;
    bool on;
    const char* after;
  };
  const Case cases[] = {
      {nullptr, "pet", false, "pet=false\ncard=true\n"},
      {nullptr, "card", false, "pet=true\ncard=false\n"},
      {"card=0\nnote=kept?\n", "pet", true, "pet=true\ncard=false\n"},
      {"pet=false\ncard=false\n", "card", true, "pet=false\ncard=true\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.before ? std::string(" over ") + c.before : ""));
    reset_files();
    if (c.before != nullptr) write_file(cfg(), c.before);
    files_.set_on_off(c.name, c.on);
    EXPECT_EQ(read_file(cfg()), c.after);
  }
}

TEST_F(PlacementFilesTest, ReadsPositionsThatAreWholeNumbers) {
  struct Case {
    const char* content;  // nullptr: no file
    std::optional<Corner> pet;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {R"({"pet":{"x":-300,"y":40}})", Corner{-300, 40}},
      {R"({"deskcard":{"x":1,"y":2},"pet":{"x":1660,"y":770}})", Corner{1660, 770}},
      {R"({"pet":{"x":12.5,"y":40}})", std::nullopt},
      {R"({"pet":{"x":"1","y":40}})", std::nullopt},
      {R"({"pet":{"x":1}})", std::nullopt},
      {R"({"pet":[1,2]})", std::nullopt},
      {R"({"deskcard":{"x":1,"y":2}})", std::nullopt},
      {R"({"pet":{"x":9223372036854775808,"y":0}})", std::nullopt},
      {R"({"pet":{"x":4294967301,"y":-4294967297}})", Corner{5, -1}},
      {R"([{"pet":{"x":1,"y":2}}])", std::nullopt},
      {"{not json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content == nullptr ? "no file" : c.content);
    reset_files();
    if (c.content != nullptr) write_file(json(), c.content);
    EXPECT_EQ(files_.read_position("pet"), c.pet);
  }
}

TEST_F(PlacementFilesTest, RecordPositionRewritesCompactSortedObject) {
  struct Case {
    const char* before;  // nullptr: no file
    const char* label;
    Corner corner;
    const char* after;
  };
  const Case cases[] = {
      {nullptr, "pet", {1660, 770}, R"({"pet":{"x":1660,"y":770}})"},
      {R"({"pet":{"x":1660,"y":770}})",
       "deskcard",
       {1508, 200},
       R"({"deskcard":{"x":1508,"y":200},"pet":{"x":1660,"y":770}})"},
      {R"({ "pet" : { "x" : 1, "y" : 2, "w" : 3 } })",
       "pet",
       {-5, -6},
       R"({"pet":{"x":-5,"y":-6}})"},
      {R"({"zzz":[1],"aaa":true})", "pet", {0, 0}, R"({"aaa":true,"pet":{"x":0,"y":0},"zzz":[1]})"},
      {"{not json", "deskcard", {7, 8}, R"({"deskcard":{"x":7,"y":8}})"},
      {"null", "pet", {1, 2}, R"({"pet":{"x":1,"y":2}})"},
      {"[1,2]", "pet", {1, 2}, R"({"pet":{"x":1,"y":2}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before == nullptr ? "no file" : c.before);
    reset_files();
    if (c.before != nullptr) write_file(json(), c.before);
    files_.record_position(c.label, c.corner);
    EXPECT_EQ(read_file(json()), c.after);
    EXPECT_EQ(files_.read_position(c.label), c.corner);
  }
}

TEST_F(PlacementFilesTest, RecordingAnUnmovedCornerLeavesTheFileAlone) {
  files_.record_position("pet", {10, 20});
  // Read back: the file system keeps the time only to its own resolution.
  fs::last_write_time(json(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto stamp = fs::last_write_time(json());
  files_.record_position("pet", {10, 20});
  EXPECT_EQ(fs::last_write_time(json()), stamp);
  files_.record_position("pet", {11, 20});
  EXPECT_NE(fs::last_write_time(json()), stamp);
  EXPECT_EQ(read_file(json()), R"({"pet":{"x":11,"y":20}})");
}

TEST_F(PlacementFilesTest, ConcurrentWritersNeverDropTheOtherEntry) {
  constexpr int kRounds = 200;
  auto writer = [this](const char* label) {
    for (int i = 1; i <= kRounds; ++i) files_.record_position(label, {i, -i});
  };
  auto switcher = [this](const char* name) {
    for (int i = 1; i <= kRounds; ++i) files_.set_on_off(name, i % 2 == 0);
  };
  {
    std::jthread pet(writer, "pet");
    std::jthread card(writer, "deskcard");
    std::jthread pet_switch(switcher, "pet");
    std::jthread card_switch(switcher, "card");
  }
  EXPECT_EQ(read_file(json()), R"({"deskcard":{"x":200,"y":-200},"pet":{"x":200,"y":-200}})");
  EXPECT_EQ(read_file(cfg()), "pet=true\ncard=true\n");
}

TEST_F(PlacementFilesTest, WithoutPerUserFolderReadsDefaultsAndWritesNothing) {
  paths_.roaming.reset();
  files_.record_position("pet", {1, 2});
  files_.set_on_off("pet", false);
  EXPECT_FALSE(files_.read_position("pet").has_value());
  EXPECT_TRUE(files_.read_on_off("pet"));
  EXPECT_FALSE(fs::exists(per_user()));
}

}  // namespace
}  // namespace hm::storage

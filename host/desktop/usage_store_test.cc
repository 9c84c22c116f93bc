#include "desktop/usage_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace hm::desktop {
namespace {

constexpr std::int64_t kNow = 1'709'546'400'000;  // 2024-03-04 10:00 UTC

class UsageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("hm-usage-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    file_ = folder_ / "usage.json";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write_file(const std::string& text) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string read_file() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

std::string slice_text(std::int64_t end, const std::string& extra = "") {
  return R"({"id":"u_)" + std::to_string(end) + R"(","start":)" + std::to_string(end) +
         R"(,"end":)" + std::to_string(end) + R"(,"app":"vim","title":"t","category":"coding")" +
         extra + "}";
}

TEST_F(UsageStoreTest, StartUpLoadAcceptsCompleteSlicesOnly) {
  const std::string good = slice_text(kNow - 1000);
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no file at all
    std::size_t loaded;
  };
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"empty array", "[]", 0},
      {"two slices", "[" + good + "," + slice_text(kNow) + "]", 2},
      {"extra keys", "[" + slice_text(kNow, R"(,"pinned":true)") + "]", 1},
      {"other key order",
       R"([{"category":"chat","title":"t","app":"QQ","end":5,"start":4,"id":"u_4"}])", 1},
      {"pretty printed", "[\n  " + good + "\n]\n", 1},
      {"one slice without category",
       "[" + good + R"(,{"id":"u_1","start":1,"end":)" + std::to_string(kNow) +
           R"(,"app":"a","title":"t"}])",
       0},
      {"start as text",
       R"([{"id":"u_1","start":"1","end":2,"app":"a","title":"t","category":"other"}])", 0},
      {"negative end",
       R"([{"id":"u_1","start":0,"end":-1,"app":"a","title":"t","category":"other"}])", 0},
      {"fractional start",
       R"([{"id":"u_1","start":1.5,"end":2,"app":"a","title":"t","category":"other"}])", 0},
      {"title null",
       R"([{"id":"u_1","start":1,"end":2,"app":"a","title":null,"category":"other"}])", 0},
      {"item not an object", "[" + good + ",3]", 0},
      {"object, not array", good, 0},
      {"cut short", "[" + good, 0},
      {"not JSON", "usage", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file_);
    if (c.file) write_file(*c.file);
    UsageStore store;
    // A "now" early enough that the seven-day rule keeps every slice above.
    store.open(file_, 0);
    EXPECT_EQ(store.slices().size(), c.loaded);
  }
}

TEST_F(UsageStoreTest, StartUpLoadDropsSlicesOlderThanSevenDays) {
  write_file("[" + slice_text(kNow - kKeepMs - 1) + "," + slice_text(kNow - kKeepMs) + "," +
             slice_text(kNow) + "]");
  UsageStore store;
  store.open(file_, kNow);
  const auto slices = store.slices();
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].end, kNow - kKeepMs);
  EXPECT_EQ(slices[1].end, kNow);
}

TEST_F(UsageStoreTest, WritesCompactWithKeysInOrder) {
  UsageStore store;
  store.open(file_, kNow);
  store.merge(kNow, "Code", "main.cc \"草稿\"\t\\", "coding");
  store.save();
  EXPECT_EQ(read_file(), R"([{"id":"u_1709546400000","start":1709546400000,"end":1709546400000,)"
                         R"("app":"Code","title":"main.cc \"草稿\"\t\\","category":"coding"}])");
  // What was written reads back as the same list.
  UsageStore reread;
  reread.open(file_, kNow);
  EXPECT_EQ(reread.slices(), store.slices());
}

TEST_F(UsageStoreTest, SaveWithoutAFileOrIntoAMissingFolder) {
  UsageStore memory_only;
  memory_only.merge(kNow, "a", "t", "other");
  memory_only.save();  // nothing to write to, nothing happens
  EXPECT_EQ(memory_only.slices().size(), 1u);

  // The folder may vanish while the host runs; the next save recreates it.
  const auto nested = folder_ / "gone" / "usage.json";
  UsageStore store;
  store.open(nested, kNow);
  store.merge(kNow, "a", "t", "other");
  store.save();
  EXPECT_TRUE(std::filesystem::exists(nested));
}

TEST_F(UsageStoreTest, ListAndClearTakeTheSameSet) {
  UsageStore store;
  store.open(file_, kNow);
  store.merge(kNow, "a", "t", "other");            // ends at kNow
  store.merge(kNow + 400'000, "b", "t", "other");  // ends at kNow + 400 s
  store.merge(kNow + 800'000, "c", "t", "other");  // ends at kNow + 800 s
  struct Case {
    std::int64_t since;
    std::vector<std::string> apps;
  };
  const Case cases[] = {
      {0, {"a", "b", "c"}},    {kNow, {"a", "b", "c"}}, {kNow + 1, {"b", "c"}},
      {kNow + 800'000, {"c"}}, {kNow + 800'001, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since);
    const auto listed = nlohmann::json::parse(store.list_json(c.since));
    std::vector<std::string> apps;
    for (const auto& slice : listed) apps.push_back(slice["app"]);
    EXPECT_EQ(apps, c.apps);
  }
  store.clear_since(kNow + 1);
  const auto kept = store.slices();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].app, "a");
  EXPECT_EQ(read_file(), slices_to_json(kept).value());
}

TEST_F(UsageStoreTest, ClearLeavesTheLastSaveTimeAlone) {
  UsageStore store;
  store.open(file_, kNow);
  store.set_last_save_ms(kNow - 5);
  store.clear_since(0);
  EXPECT_EQ(store.last_save_ms(), kNow - 5);
  EXPECT_EQ(read_file(), "[]");
}

TEST_F(UsageStoreTest, SavesRacingClearsAlwaysLeaveOneCompleteArray) {
  UsageStore store;
  store.open(file_, kNow);
  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      std::ifstream in(file_, std::ios::binary);
      if (!in) continue;  // before the first save
      std::ostringstream text;
      text << in.rdbuf();
      if (!slices_from_json(text.str())) ++bad_reads;
      ++reads;
    }
  });
  std::thread sampler([&] {
    for (int i = 0; i < 300; ++i) {
      store.merge(kNow + i * 10'000, "app" + std::to_string(i % 7), "t", "other");
      store.save();
    }
  });
  std::thread clearer([&] {
    for (int i = 0; i < 300; ++i) store.clear_since(kNow + (i % 50) * 60'000);
  });
  sampler.join();
  clearer.join();
  done = true;
  reader.join();
  EXPECT_EQ(bad_reads.load(), 0) << "of " << reads.load() << " reads";
  // The last write holds the latest copy: the file matches the store.
  EXPECT_EQ(read_file(), slices_to_json(store.slices()).value());
}

TEST(UsageJson, InvalidTextGivesAnEmptyList) {
  UsageStore store;
  store.merge(kNow, "a\xC3", "t", "other");  // a cut-off UTF-8 sequence
  EXPECT_EQ(slices_to_json(store.slices()), std::nullopt);
  EXPECT_EQ(store.list_json(0), "[]");
}

}  // namespace
}  // namespace hm::desktop

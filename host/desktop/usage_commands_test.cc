#include "desktop/usage_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/command_rows.h"

namespace hm::desktop {
namespace {

constexpr std::int64_t kNow = 1'709'546'400'000;

TEST(UsageCommands, ListAnswersTextAndClearRewritesTheFile) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hm-usage-commands-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto file = folder / "usage.json";

  CommandTable table;
  add_command_rows(table);
  UsageStore store;
  install_usage_commands(table, store);
  store.open(file, kNow);
  store.merge(kNow, "Code", "a.cc", "coding");
  store.merge(kNow + 10'000, "QQ", "群聊", "chat");

  struct Case {
    const char* name;
    std::int64_t since;
    std::string answer;
  };
  const Case cases[] = {
      {"since later than every slice", kNow + 10'001, "[]"},
      {"since at the last end", kNow + 10'000,
       R"([{"id":"u_1709546410000","start":1709546410000,"end":1709546410000,)"
       R"("app":"QQ","title":"群聊","category":"chat"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = table.dispatch("usage_list", Json{{"since", c.since}});
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_TRUE(result.value().is_string());
    EXPECT_EQ(result.value().get<std::string>(), c.answer);
  }

  // A clear that removes nothing still rewrites the file.
  std::filesystem::remove(file);
  auto cleared = table.dispatch("usage_clear", Json{{"since", kNow + 10'001}});
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  EXPECT_TRUE(cleared.value().is_null());
  {
    // Closed again before the next rewrite: Windows replaces no file that is open.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), slices_to_json(store.slices()).value());
  }
  EXPECT_EQ(store.slices().size(), 2u);

  auto all = table.dispatch("usage_clear", Json{{"since", 0}});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(table.dispatch("usage_list", Json{{"since", 0}}).value(), Json("[]"));

  EXPECT_FALSE(table.dispatch("usage_list", Json::object()).ok());  // since is required
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hm::desktop

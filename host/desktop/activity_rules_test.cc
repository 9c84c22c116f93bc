#include "desktop/activity_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hm::desktop {
namespace {

using Field = UserRule::Field;

TEST(UserRulesFromJson, ReadsRulesOrSaysWhichOneIsWrong) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<UserRule> rules;  // when the text is accepted
    const char* failure;          // else the failure text
  };
  const Case cases[] = {
      {"empty list", "[]", {}, nullptr},
      {"trimmed and lower-cased",
       R"([{"field":"app","contains":"  PostMan ","category":"coding"},)"
       R"({"field":"title","contains":"周会","category":"meeting"}])",
       {{Field::kApp, "postman", "coding"}, {Field::kTitle, "周会", "meeting"}},
       nullptr},
      {"extra keys are fine",
       R"([{"field":"app","contains":"x","category":"doc","id":7}])",
       {{Field::kApp, "x", "doc"}},
       nullptr},
      {"not JSON", "[{", {}, "程序归类规则不对：不是有效的 JSON"},
      {"not a list", R"({"field":"app"})", {}, "程序归类规则不对：应是一组规则"},
      {"not an object", "[1]", {}, "程序归类规则不对：第 1 条不是一条规则"},
      {"unknown field",
       R"([{"field":"path","contains":"x","category":"doc"}])",
       {},
       "程序归类规则不对：第 1 条要看程序名（app）或窗口标题（title）"},
      {"blank fragment",
       R"([{"field":"app","contains":"x","category":"doc"},{"field":"app","contains":"  ","category":"doc"}])",
       {},
       "程序归类规则不对：第 2 条缺少要包含的字"},
      {"fragment not a text",
       R"([{"field":"app","contains":3,"category":"doc"}])",
       {},
       "程序归类规则不对：第 1 条缺少要包含的字"},
      {"idle is the idle step's alone",
       R"([{"field":"app","contains":"x","category":"idle"}])",
       {},
       "程序归类规则不对：第 1 条的分类不认识"},
      {"unknown category",
       R"([{"field":"app","contains":"x","category":"Coding"}])",
       {},
       "程序归类规则不对：第 1 条的分类不认识"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = user_rules_from_json(c.text);
    if (c.failure == nullptr) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(read.value(), c.rules);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.failure);
    }
  }
}

TEST(UserRulesFromJson, RefusesTooLongFragmentsAndTooManyRules) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "禾";
  const auto rule = [](const std::string& fragment) {
    return R"({"field":"title","contains":")" + fragment + R"(","category":"doc"})";
  };
  EXPECT_TRUE(user_rules_from_json("[" + rule(sixty) + "]").ok());
  auto long_one = user_rules_from_json("[" + rule(sixty + "a") + "]");
  ASSERT_FALSE(long_one.ok());
  EXPECT_EQ(long_one.error(), "程序归类规则不对：第 1 条要包含的字太长（最多 60 个字）");

  std::string many = "[";
  for (std::size_t i = 0; i <= kMaxUserRules; ++i) many += (i ? "," : "") + rule("x");
  auto too_many = user_rules_from_json(many + "]");
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error(), "程序归类规则不对：最多 200 条");
}

TEST(CategoryRules, UserRulesComeFirstThenTheBuiltInTable) {
  struct Case {
    const char* name;
    std::vector<UserRule> rules;
    const char* lower_name;
    const char* lower_title;
    const char* category;
  };
  const Case cases[] = {
      {"no user rules: the built-in table", {}, "code", "main.cc", "coding"},
      {"a program rule beats the built-in row", {{Field::kApp, "code", "doc"}}, "code", "x", "doc"},
      {"a program the table does not know",
       {{Field::kApp, "postman", "coding"}},
       "postman",
       "get /",
       "coding"},
      {"a title rule beats the program's row",
       {{Field::kTitle, "周会", "meeting"}},
       "chrome",
       "部门周会 - 腾讯会议",
       "meeting"},
      {"the first matching user rule decides",
       {{Field::kApp, "zzz", "design"},
        {Field::kTitle, "需求", "doc"},
        {Field::kApp, "wechat", "other"}},
       "wechat",
       "需求评审群",
       "doc"},
      {"a title rule does not look at the program name",
       {{Field::kTitle, "code", "doc"}},
       "code",
       "main.cc",
       "coding"},
      {"no rule at all matches", {{Field::kApp, "zzz", "design"}}, "postman", "get /", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CategoryRules rules;
    rules.set(c.rules);
    EXPECT_EQ(rules.classify(c.lower_name, c.lower_title), c.category);
  }
  EXPECT_EQ(builtin_category_rules().classify("notepad-code", ""), "coding");
}

TEST(BuiltinRulesJson, ListsTheTableInTheOrderItIsTested) {
  const Json table = builtin_rules_json();
  const Json& rows = table.at("rows");
  ASSERT_EQ(rows.size(), 7u);
  const char* order[] = {"coding", "design", "doc", "chat", "meeting", "browse", "browse"};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("category"), order[i]);
  EXPECT_EQ(rows[0].at("fragments").front(), "code");
  EXPECT_EQ(rows[0].at("field"), "app");
  EXPECT_EQ(rows[6].at("field"), "title");
  EXPECT_EQ(rows[6].at("fragments"), (Json{"哔哩哔哩", "bilibili", "youtube"}));
  EXPECT_EQ(table.at("skipped"), (Json{"explorer", "searchhost", "shellexperiencehost"}));
  // The rows are listed in the order they are tested: each fragment files a name under its own
  // row's category or an earlier row's (as "wenxin" of the chat row, which holds the design
  // row's "nx"), never a later row's.
  std::vector<std::string> seen;
  for (const Json& row : rows) {
    seen.push_back(row.at("category").get<std::string>());
    for (const Json& fragment : row.at("fragments")) {
      const std::string f = fragment.get<std::string>();
      const bool by_title = row.at("field") == "title";
      const std::string filed(category_for(by_title ? "zz" : f, by_title ? f : ""));
      EXPECT_NE(std::find(seen.begin(), seen.end(), filed), seen.end()) << f;
    }
  }
}

}  // namespace
}  // namespace hm::desktop

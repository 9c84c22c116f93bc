#include "core/command_table.h"

#include <gtest/gtest.h>

#include "core/command_rows.h"

namespace hm {
namespace {

// A table with one row of every argument type whose handler echoes what it read.
CommandTable echo_table() {
  CommandTable table;
  EXPECT_TRUE(table
                  .add("echo",
                       {{"t", ArgType::kText},
                        {"o", ArgType::kOptionalText},
                        {"i", ArgType::kInteger},
                        {"b", ArgType::kBytes}},
                       [](const Args& args) -> Result<Json> {
                         Json out;
                         out["t"] = args.text("t");
                         auto o = args.optional_text("o");
                         out["o"] = o ? Json(*o) : Json(nullptr);
                         out["i"] = args.integer("i");
                         out["b"] = args.bytes("b");
                         return out;
                       })
                  .ok());
  return table;
}

TEST(CommandTable, ChecksArgumentsBeforeTheHandlerRuns) {
  struct Case {
    const char* name;
    const char* args;
    bool ok;
    const char* error_mentions;  // key that the failure must name
  };
  const Case cases[] = {
      {"all valid", R"({"t":"a","o":"b","i":5,"b":[0,255]})", true, ""},
      {"optional null", R"({"t":"a","o":null,"i":5,"b":[]})", true, ""},
      {"optional left out", R"({"t":"a","i":5,"b":[]})", true, ""},
      {"extra key ignored", R"({"t":"a","i":5,"b":[],"zzz":1})", true, ""},
      {"integer written with .0", R"({"t":"a","i":5.0,"b":[]})", true, ""},
      {"missing text", R"({"i":5,"b":[]})", false, "t"},
      {"text as number", R"({"t":1,"i":5,"b":[]})", false, "t"},
      {"optional as number", R"({"t":"a","o":3,"i":5,"b":[]})", false, "o"},
      {"integer as text", R"({"t":"a","i":"5","b":[]})", false, "i"},
      {"integer with fraction", R"({"t":"a","i":5.5,"b":[]})", false, "i"},
      {"integer past 64 bits", R"({"t":"a","i":9223372036854775808,"b":[]})", false, "i"},
      {"byte 256", R"({"t":"a","i":1,"b":[256]})", false, "b"},
      {"byte negative", R"({"t":"a","i":1,"b":[-1]})", false, "b"},
      {"byte as text", R"({"t":"a","i":1,"b":["1"]})", false, "b"},
      {"bytes as object", R"({"t":"a","i":1,"b":{}})", false, "b"},
      {"first bad key wins", R"({"i":"x"})", false, "t"},
  };
  CommandTable table = echo_table();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = table.dispatch("echo", Json::parse(c.args));
    ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? "" : result.error());
    if (!c.ok) {
      EXPECT_NE(result.error().find(c.error_mentions), std::string::npos) << result.error();
      EXPECT_NE(result.error().find("echo"), std::string::npos) << result.error();
    }
  }
}

TEST(CommandTable, PassesCheckedValuesToTheHandler) {
  CommandTable table = echo_table();
  auto result = table.dispatch("echo", Json::parse(R"({"t":"禾苗","i":-7,"b":[1,2,3]})"));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), Json::parse(R"({"t":"禾苗","o":null,"i":-7,"b":[1,2,3]})"));
}

TEST(CommandTable, UnknownAndWrongCaseNamesFail) {
  CommandTable table;
  add_command_rows(table);
  EXPECT_FALSE(table.dispatch("no_such_command", Json::object()).ok());
  EXPECT_FALSE(table.dispatch("State_Load", Json::object({{"key", "k"}})).ok());
}

TEST(CommandTable, RowWithoutHandlerSaysNotYetBuilt) {
  CommandTable table;
  add_command_rows(table);
  auto result = table.dispatch("drag_end", Json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "尚未实现：drag_end");
}

TEST(CommandTable, RowsCheckTheirSchemaEvenWithoutHandler) {
  CommandTable table;
  add_command_rows(table);
  auto result = table.dispatch("usage_list", Json::object({{"since", "yesterday"}}));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("since"), std::string::npos);
  auto save = table.dispatch("state_save", Json::object({{"key", "app_state"}}));
  ASSERT_FALSE(save.ok());
  EXPECT_NE(save.error().find("value"), std::string::npos);
  EXPECT_NE(save.error().find("state_save"), std::string::npos);
}

TEST(CommandTable, DuplicateAndUnknownRowsAreErrors) {
  CommandTable table;
  ASSERT_TRUE(table.add("a", {}, nullptr).ok());
  EXPECT_FALSE(table.add("a", {}, nullptr).ok());
  EXPECT_FALSE(table.set_handler("b", nullptr).ok());
}

TEST(CommandTable, HandlerExceptionBecomesFailure) {
  CommandTable table;
  ASSERT_TRUE(
      table.add("boom", {}, [](const Args&) -> Result<Json> { throw std::runtime_error("kaput"); })
          .ok());
  auto result = table.dispatch("boom", Json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("kaput"), std::string::npos);
}

}  // namespace
}  // namespace hm

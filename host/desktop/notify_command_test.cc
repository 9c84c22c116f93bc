#include "desktop/notify_command.h"

#include <gtest/gtest.h>

#include "core/command_rows.h"
#include "platform/fake/fake_desktop_notifier.h"

namespace hm::desktop {
namespace {

TEST(NotifyCommand, ChecksItsArgumentsBeforeTheDesktopHearsOfThem) {
  CommandTable table;
  add_command_rows(table);
  fake::FakeDesktopNotifier notifier;
  install_notify_command(table, &notifier);
  EXPECT_TRUE(table.runs_on_main("notify"));

  struct Case {
    const char* name;
    Json args;
    const char* failure;  // empty: the call answers `answer`
    bool answer;
  };
  const Case cases[] = {
      {"title and body", {{"title", "任务到点了"}, {"body", "「写周报」17:00 截止"}}, "", true},
      {"no body", {{"title", "专注结束"}}, "", true},
      {"a null body", {{"title", "专注结束"}, {"body", nullptr}}, "", true},
      {"an unknown key is ignored", {{"title", "t"}, {"body", "b"}, {"icon", "x"}}, "", true},
      {"a blank title shows nothing", {{"title", " \n"}, {"body", "b"}}, "", false},
      {"no title", {{"body", "b"}}, "参数缺失：title（命令 notify）", false},
      {"a title that is no text", {{"title", 7}}, "参数类型错误：title 应为文本（命令 notify）", false},
      {"a body that is no text", {{"title", "t"}, {"body", true}},
       "参数类型错误：body 应为文本或 null（命令 notify）", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = notifier.shown().size();
    auto result = table.dispatch("notify", c.args);
    if (*c.failure != '\0') {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.failure);
      EXPECT_EQ(notifier.shown().size(), before);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), Json(c.answer));
    EXPECT_EQ(notifier.shown().size(), before + (c.answer ? 1 : 0));
  }
  ASSERT_FALSE(notifier.shown().empty());
  EXPECT_EQ(notifier.shown().front().first, "任务到点了");
  EXPECT_EQ(notifier.shown()[1].second, "");
}

TEST(NotifyCommand, AnswersWhatTheDesktopSaysAndFalseWithoutADesktop) {
  CommandTable table;
  add_command_rows(table);
  fake::FakeDesktopNotifier refusing;
  refusing.answer = false;
  install_notify_command(table, &refusing);
  EXPECT_EQ(table.dispatch("notify", Json{{"title", "t"}}).value(), Json(false));
  EXPECT_EQ(refusing.shown().size(), 1u);

  install_notify_command(table, nullptr);
  auto serve = table.dispatch("notify", Json{{"title", "t"}, {"body", "b"}});
  ASSERT_TRUE(serve.ok());
  EXPECT_EQ(serve.value(), Json(false));
  EXPECT_EQ(refusing.shown().size(), 1u);
}

TEST(DesktopNotifier, CutsLongTextsAtWholeCharacters) {
  fake::FakeDesktopNotifier notifier;
  const std::string sixty(DesktopNotifier::kMaxTitle, 'a');
  std::string chinese;
  for (int i = 0; i < 300; ++i) chinese += "禾";
  ASSERT_TRUE(notifier.notify(sixty, chinese));
  ASSERT_TRUE(notifier.notify(sixty + "b", "短"));
  const auto shown = notifier.shown();
  EXPECT_EQ(shown[0].first, sixty) << "a title of exactly the limit stays whole";
  std::string kept;
  for (std::size_t i = 0; i + 1 < DesktopNotifier::kMaxBody; ++i) kept += "禾";
  EXPECT_EQ(shown[0].second, kept + "…");
  EXPECT_EQ(shown[1].first, std::string(DesktopNotifier::kMaxTitle - 1, 'a') + "…");
  EXPECT_EQ(shown[1].second, "短");
}

}  // namespace
}  // namespace hm::desktop

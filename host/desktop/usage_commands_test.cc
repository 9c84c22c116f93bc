#include "desktop/usage_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/command_rows.h"
#include "desktop/activity_sampler.h"
#include "platform/fake/fake_foreground_probe.h"
#include "platform/fake/fake_idle_monitor.h"

namespace hm::desktop {
namespace {

constexpr std::int64_t kNow = 1'709'546'400'000;

// A fresh folder of this test process for a "usage.json", removed again at the end.
class UsageFolder {
 public:
  explicit UsageFolder(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~UsageFolder() { std::filesystem::remove_all(folder_); }
  UsageFolder(const UsageFolder&) = delete;
  UsageFolder& operator=(const UsageFolder&) = delete;

  std::filesystem::path file() const { return folder_ / "usage.json"; }

  // The file's text; closed again before the next rewrite (Windows replaces no open file).
  std::string text() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

 private:
  std::filesystem::path folder_;
};

TEST(UsageCommands, ListAnswersTextAndClearRewritesTheFile) {
  const UsageFolder folder("hm-usage-commands");
  const auto file = folder.file();

  CommandTable table;
  add_command_rows(table);
  UsageStore store;
  fake::FakeIdleMonitor monitor;
  IdleDetection idle(monitor);
  install_usage_commands(table, store, idle, nullptr);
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
  EXPECT_EQ(folder.text(), slices_to_json(store.slices()).value());
  EXPECT_EQ(store.slices().size(), 2u);

  auto all = table.dispatch("usage_clear", Json{{"since", 0}});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(table.dispatch("usage_list", Json{{"since", 0}}).value(), Json("[]"));

  EXPECT_FALSE(table.dispatch("usage_list", Json::object()).ok());  // since is required
}

TEST(UsageCommands, IdleSetsTheMinutesOrRefusesThem) {
  CommandTable table;
  add_command_rows(table);
  UsageStore store;
  fake::FakeIdleMonitor monitor;
  IdleDetection idle(monitor);
  install_usage_commands(table, store, idle, nullptr);

  struct Case {
    Json minutes;
    bool ok;
    std::int64_t after;  // the setting after the call
  };
  const Case cases[] = {
      {5, true, 5},    {0, true, 0},    {60, true, 60},
      {61, false, 60}, {-1, false, 60}, {3.5, false, 60},  // not an integer: the schema refuses it
  };
  idle.set_after(std::chrono::minutes(60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes.dump());
    if (c.ok) idle.set_after(std::chrono::minutes(60));
    auto result = table.dispatch("usage_idle", Json{{"minutes", c.minutes}});
    EXPECT_EQ(result.ok(), c.ok);
    if (!c.ok && c.minutes.is_number_integer()) {
      EXPECT_EQ(result.error(), kIdleMinutesInvalid);
    }
    EXPECT_EQ(idle.after().count(), c.after);
  }
}

// A probe that cannot see and offers its helper, as on GNOME without the extension.
class BlindProbe final : public ForegroundProbe {
 public:
  ForegroundSample sample() override { return {}; }
  ProbeStatus status() const override { return {"gnome-shell-extension", false, true}; }
  Result<std::string> install_helper() override {
    ++installs;
    return std::string("装好了");
  }
  int installs = 0;
};

TEST(UsageCommands, StatusTellsWhatTheProbeSeesAndInstallRunsItsHelper) {
  CommandTable table;
  add_command_rows(table);
  UsageStore store;
  fake::FakeIdleMonitor monitor;
  IdleDetection idle(monitor);
  BlindProbe probe;
  install_usage_commands(table, store, idle, &probe);
  idle.set_after(std::chrono::minutes(5));

  auto status = table.dispatch("usage_status", Json::object());
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(status.value(), (Json{{"probe", "gnome-shell-extension"},
                                  {"sees_foreground", false},
                                  {"helper_installable", true},
                                  {"idle", "fake"},
                                  {"idle_after_min", 5}}));
  EXPECT_EQ(monitor.looks(), 0u);  // the status names the monitor without asking it

  auto installed = table.dispatch("usage_install_helper", Json::object());
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed.value(), "装好了");
  EXPECT_EQ(probe.installs, 1);

  // A probe that needs no helper refuses with its own text.
  fake::FakeForegroundProbe seeing;
  CommandTable other;
  add_command_rows(other);
  install_usage_commands(other, store, idle, &seeing);
  auto refused = other.dispatch("usage_install_helper", Json::object());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "这个桌面环境不需要安装扩展");
  EXPECT_EQ(other.dispatch("usage_status", Json::object()).value()["sees_foreground"], true);
}

TEST(UsageCommands, RulesFileNewSamplesAndRecategorizeFilesTheStoredOnes) {
  const UsageFolder folder("hm-usage-rules");
  const auto file = folder.file();

  CommandTable table;
  add_command_rows(table);
  UsageStore store;
  CategoryRules rules;
  install_rule_commands(table, store, rules);
  store.open(file, kNow);
  const std::int64_t hour = 3'600'000;
  store.merge(kNow - 2 * hour, "Postman", "GET /users", "other");  // before `since` below
  store.merge(kNow, "Postman", "GET /orders", "other");
  store.merge(kNow + 10'000, "Code", "周会纪要.md", "coding");
  store.merge(kNow + 20'000, "", "", "idle");

  // A refused list leaves the rules as they were.
  auto refused = table.dispatch("usage_rules", Json{{"rules", "[{}]"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "程序归类规则不对：第 1 条要看程序名（app）或窗口标题（title）");
  EXPECT_TRUE(rules.user_rules().empty());

  auto set = table.dispatch(
      "usage_rules",
      Json{{"rules", R"([{"field":"app","contains":"postman","category":"coding"},)"
                     R"({"field":"title","contains":"周会","category":"meeting"}])"}});
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_TRUE(set.value().is_null());
  ASSERT_EQ(rules.user_rules().size(), 2u);

  // New samples are filed by the rules at once…
  ForegroundSample sample{true, 1000, "/opt/Postman/Postman", "GET /health"};
  ASSERT_TRUE(sampling_step(kNow + 30'000, sample, 4242, store, rules));
  EXPECT_EQ(store.slices().back().category, "coding");

  // …the stored ones on request, from `since` on; idle stays idle.
  auto again = table.dispatch("usage_recategorize", Json{{"since", kNow - hour}});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value(), 2);
  std::vector<std::string> categories;
  for (const UsageSlice& s : store.slices()) categories.push_back(s.category);
  EXPECT_EQ(categories, (std::vector<std::string>{"other", "coding", "meeting", "idle", "coding"}));
  EXPECT_EQ(folder.text(), slices_to_json(store.slices()).value());
  // Nothing left to change: nothing is written.
  std::filesystem::remove(file);
  EXPECT_EQ(table.dispatch("usage_recategorize", Json{{"since", 0}}).value(), 1);  // the old one
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove(file);
  EXPECT_EQ(table.dispatch("usage_recategorize", Json{{"since", 0}}).value(), 0);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Clearing the rules files by the built-in table again.
  ASSERT_TRUE(table.dispatch("usage_rules", Json{{"rules", "[]"}}).ok());
  EXPECT_EQ(table.dispatch("usage_recategorize", Json{{"since", 0}}).value(), 4);
  EXPECT_EQ(store.slices()[2].category, "coding");

  auto defaults = table.dispatch("usage_rule_defaults", Json::object());
  ASSERT_TRUE(defaults.ok()) << defaults.error();
  EXPECT_EQ(defaults.value(), builtin_rules_json());
}

}  // namespace
}  // namespace hm::desktop

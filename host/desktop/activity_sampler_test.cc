#include "desktop/activity_sampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_foreground_probe.h"
#include "platform/fake/fake_idle_monitor.h"
#include "platform/fake/fake_platform.h"

namespace hm::desktop {
namespace {

constexpr std::uint32_t kOwnPid = 4242;
// 2024-03-04 00:00:00 UTC.
constexpr std::int64_t kDay = 1'709'510'400'000;

std::int64_t at(int hour, int minute, int second) {
  return kDay + ((hour * 60LL + minute) * 60 + second) * 1000;
}

ForegroundSample window(std::string path, std::string title, std::uint32_t pid = 1000) {
  return {true, pid, std::move(path), std::move(title)};
}

std::string repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(SamplingStep, NamesClassifiesOrSkipsEachProgram) {
  struct Case {
    const char* name;
    ForegroundSample sample;
    bool recorded;
    std::string app;
    std::string title;
    std::string category;
  };
  const std::string sixty = repeat("禾苗ab", 15);  // 60 code points
  const Case cases[] = {
      {"VS Code on Windows", window(R"(C:\Program Files\Microsoft VS Code\Code.exe)", "main.cc"),
       true, "Code", "main.cc", "coding"},
      {"Edge", window(R"(C:\Program Files\Edge\msedge.exe)", "新标签页"), true, "msedge",
       "新标签页", "browse"},
      {"Teams", window(R"(C:\Apps\Teams.exe)", "会话"), true, "Teams", "会话", "chat"},
      {"upper-case extension kept", window(R"(C:\Office\WINWORD.EXE)", "周报.docx"), true,
       "WINWORD.EXE", "周报.docx", "doc"},
      {"earlier row wins", window(R"(C:\bin\notepad-code.exe)", "x"), true, "notepad-code", "x",
       "coding"},
      {"fragment anywhere", window(R"(C:\Windows\SearchApp.exe)", "搜索"), true, "SearchApp",
       "搜索", "browse"},
      {"no fragment", window(R"(C:\Postman\Postman.exe)", "GET /"), true, "Postman", "GET /",
       "other"},
      {"video title makes a browser", window("/usr/bin/mpv", "【4K】BiliBili 周末"), true, "mpv",
       "【4K】BiliBili 周末", "browse"},
      {"video title in Chinese", window("/usr/bin/mpv", "哔哩哔哩 (゜-゜)つロ"), true, "mpv",
       "哔哩哔哩 (゜-゜)つロ", "browse"},
      {"browser by name whatever the title", window("/usr/bin/firefox", "notes"), true, "firefox",
       "notes", "browse"},
      {"name rows beat the title rule", window("/usr/bin/code", "YouTube"), true, "code", "YouTube",
       "coding"},
      {"Linux path", window("/usr/bin/code", "a.ts"), true, "code", "a.ts", "coding"},
      {"every trailing .exe stripped", window(R"(C:\x\tool.exe.exe)", "t"), true, "tool", "t",
       "other"},
      {"explorer64 is not explorer", window(R"(C:\x\explorer64.exe)", "t"), true, "explorer64", "t",
       "other"},
      {"EXPLORER.EXE keeps its extension", window(R"(C:\WINDOWS\EXPLORER.EXE)", "t"), true,
       "EXPLORER.EXE", "t", "other"},
      {"full lower-casing: dotted capital I", window("/opt/VİM", "t"), true, "VİM", "t", "other"},
      {"60 code points kept whole", window("/usr/bin/gedit", sixty), true, "gedit", sixty, "other"},
      {"61 code points cut to 60", window("/usr/bin/gedit", sixty + "尾"), true, "gedit", sixty,
       "other"},
      {"invalid UTF-8 replaced",
       window("/usr/bin/gedit",
              "a\xff"
              "b"),
       true, "gedit", "a\uFFFDb", "other"},
      {"explorer skipped", window(R"(C:\Windows\explorer.exe)", "文件"), false, "", "", ""},
      {"SearchHost skipped", window(R"(C:\x\SearchHost.exe)", "t"), false, "", "", ""},
      {"ShellExperienceHost skipped", window(R"(C:\x\ShellExperienceHost.exe)", "t"), false, "", "",
       ""},
      {"empty title", window("/usr/bin/code", ""), false, "", "", ""},
      {"no window", ForegroundSample{}, false, "", "", ""},
      {"pid 0", window("/usr/bin/code", "t", 0), false, "", "", ""},
      {"pid 0 of a window named by app id",
       ForegroundSample{true, 0, "/usr/bin/gedit", "草稿", /*named_by_app_id=*/true}, true, "gedit",
       "草稿", "other"},
      {"own process", window("/usr/bin/code", "t", kOwnPid), false, "", "", ""},
      {"image path unreadable", ForegroundSample{true, 1000, std::nullopt, "t"}, false, "", "", ""},
      {"empty program name", window("/usr/bin/", "t"), false, "", "", ""},
      {"name is only .exe", window(R"(C:\x\.exe)", "t"), false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsageStore store;
    EXPECT_EQ(sampling_step(at(10, 0, 0), c.sample, kOwnPid, store), c.recorded);
    const auto slices = store.slices();
    if (!c.recorded) {
      EXPECT_TRUE(slices.empty());
      continue;
    }
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].app, c.app);
    EXPECT_EQ(slices[0].title, c.title);
    EXPECT_EQ(slices[0].category, c.category);
    EXPECT_EQ(slices[0].id, "u_" + std::to_string(at(10, 0, 0)));
  }
}

struct Span {
  std::int64_t start;
  std::int64_t end;
  std::string app;
  bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& span) {
  return out << span.app << " " << (span.start - kDay) / 1000 << "s-" << (span.end - kDay) / 1000
             << "s";
}

// Which program is in front from a time on; samples come on every full ten seconds.
struct Front {
  std::int64_t from;
  std::string app;  // "self" is the host's own window
};

std::vector<Span> run_samples(const std::vector<Front>& fronts, std::int64_t until) {
  UsageStore store;
  for (std::int64_t now = fronts.front().from; now <= until; now += 10'000) {
    std::string app;
    for (const Front& front : fronts) {
      if (front.from <= now) app = front.app;
    }
    const std::uint32_t pid = app == "self" ? kOwnPid : 1000;
    (void)sampling_step(now, window("/usr/bin/" + app, app + " window", pid), kOwnPid, store);
  }
  std::vector<Span> spans;
  for (const UsageSlice& slice : store.slices())
    spans.push_back({slice.start, slice.end, slice.app});
  return spans;
}

TEST(SamplingStep, MergesSamplesIntoFiveMinuteSlices) {
  struct Case {
    const char* name;
    std::vector<Front> fronts;
    std::int64_t until;
    std::vector<Span> expected;
  };
  const Case cases[] = {
      {"switch just before 10:02:30, stay until 10:12:00",
       {{at(10, 0, 0), "mpv"}, {at(10, 2, 25), "gedit"}},
       at(10, 12, 0),
       {{at(10, 0, 0), at(10, 2, 20), "mpv"},
        {at(10, 2, 30), at(10, 4, 50), "gedit"},
        {at(10, 5, 0), at(10, 9, 50), "gedit"},
        {at(10, 10, 0), at(10, 12, 0), "gedit"}}},
      {"back and forth inside one bucket opens a slice at every switch",
       {{at(10, 0, 0), "mpv"},
        {at(10, 0, 10), "gedit"},
        {at(10, 0, 20), "mpv"},
        {at(10, 0, 30), "gedit"}},
       at(10, 0, 40),
       {{at(10, 0, 0), at(10, 0, 0), "mpv"},
        {at(10, 0, 10), at(10, 0, 10), "gedit"},
        {at(10, 0, 20), at(10, 0, 20), "mpv"},
        {at(10, 0, 30), at(10, 0, 40), "gedit"}}},
      {"after a gap the first sample at 10:33:20 starts at 10:30:00",
       {{at(10, 20, 0), "mpv"}, {at(10, 25, 0), "self"}, {at(10, 33, 20), "mpv"}},
       at(10, 33, 30),
       {{at(10, 20, 0), at(10, 24, 50), "mpv"}, {at(10, 30, 0), at(10, 33, 30), "mpv"}}},
      {"a gap inside the bucket continues the same slice",
       {{at(10, 30, 0), "mpv"}, {at(10, 30, 10), "self"}, {at(10, 31, 0), "mpv"}},
       at(10, 31, 0),
       {{at(10, 30, 0), at(10, 31, 0), "mpv"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_samples(c.fronts, c.until), c.expected);
  }
}

TEST(SamplingStep, DifferentTitleOfTheSameProgramOpensASlice) {
  UsageStore store;
  ASSERT_TRUE(sampling_step(at(10, 0, 0), window("/usr/bin/code", "a.cc"), kOwnPid, store));
  ASSERT_TRUE(sampling_step(at(10, 0, 10), window("/usr/bin/code", "A.cc"), kOwnPid, store));
  const auto slices = store.slices();
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[1].start, at(10, 0, 10));
}

TEST(SamplingStep, ClockGoingBackNeverEndsASliceBeforeItsStart) {
  UsageStore store;
  ASSERT_TRUE(sampling_step(at(10, 2, 30), window("/usr/bin/code", "a"), kOwnPid, store));
  ASSERT_TRUE(sampling_step(at(10, 1, 0), window("/usr/bin/code", "a"), kOwnPid, store));
  for (const UsageSlice& slice : store.slices()) EXPECT_GE(slice.end, slice.start);
}

TEST(SamplingStep, DropsSlicesOlderThanSevenDays) {
  UsageStore store;
  ASSERT_TRUE(sampling_step(at(10, 0, 0), window("/usr/bin/mpv", "old"), kOwnPid, store));
  ASSERT_TRUE(sampling_step(at(10, 0, 10), window("/usr/bin/mpv", "newer"), kOwnPid, store));
  // Exactly seven days after "old" ended it is kept; one millisecond later it is gone.
  ASSERT_TRUE(sampling_step(at(10, 0, 0) + kKeepMs, window("/usr/bin/vim", "x"), kOwnPid, store));
  EXPECT_EQ(store.slices().size(), 3u);
  ASSERT_TRUE(
      sampling_step(at(10, 0, 0) + kKeepMs + 1, window("/usr/bin/vim", "x"), kOwnPid, store));
  const auto slices = store.slices();
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].title, "newer");
  EXPECT_EQ(slices[1].title, "x");
}

class SamplerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("hm-sampler-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string file_text() const {
    std::ifstream in(folder_ / "usage.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

TEST_F(SamplerFileTest, SavesWhenMoreThanThirtySecondsPassed) {
  UsageStore store;
  store.open(folder_ / "usage.json", at(10, 0, 0));
  struct Step {
    std::int64_t now;
    bool saves;
  };
  const Step steps[] = {
      {at(10, 0, 0), true},   {at(10, 0, 10), false}, {at(10, 0, 20), false},
      {at(10, 0, 30), false},  // exactly 30 s is not more than 30 s
      {at(10, 0, 40), true},  {at(10, 1, 10), false}, {at(10, 1, 20), true},
  };
  std::string saved;
  for (const Step& step : steps) {
    SCOPED_TRACE((step.now - at(10, 0, 0)) / 1000);
    ASSERT_TRUE(sampling_step(step.now, window("/usr/bin/vim", "x"), kOwnPid, store));
    const std::string text = file_text();
    if (step.saves) {
      EXPECT_EQ(text, slices_to_json(store.slices()).value());
      EXPECT_EQ(store.last_save_ms(), step.now);
      saved = text;
    } else {
      EXPECT_EQ(text, saved);
    }
  }
}

TEST_F(SamplerFileTest, ThreadLoadsTheFileThenSamplesAfterEachPause) {
  const std::int64_t now = at(10, 0, 0);
  {
    std::ofstream out(folder_ / "usage.json", std::ios::binary);
    out << R"([{"id":"u_1","start":)" << now - kKeepMs - 1 << R"(,"end":)" << now - kKeepMs - 1
        << R"(,"app":"vim","title":"too old","category":"coding"},)"
        << R"({"id":"u_2","start":)" << now - 60'000 << R"(,"end":)" << now - 50'000
        << R"(,"app":"vim","title":"kept","category":"coding"}])";
  }
  fake::FakeClock clock(now);
  fake::FakeForegroundProbe probe;
  probe.set(window("/usr/bin/gedit", "草稿"));
  UsageStore store;
  store.open(folder_ / "usage.json", clock.now_ms());
  {
    fake::FakeIdleMonitor monitor;
    const IdleDetection idle(monitor);
    ActivitySampler sampler(store, clock, probe, kOwnPid, idle, std::chrono::milliseconds(1));
    ASSERT_TRUE(probe.wait_for_looks(3, std::chrono::seconds(10)));
  }
  const auto slices = store.slices();
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].title, "kept");
  EXPECT_EQ(slices[1].title, "草稿");
  EXPECT_EQ(slices[1].end, now);
  EXPECT_EQ(file_text(), slices_to_json(slices).value());
}

TEST_F(SamplerFileTest, StartLoadsFromThePerUserFolderAndStopsOnDestruction) {
  fake::FakeClock clock(at(10, 0, 0));
  fake::FakeForegroundProbe probe;
  UsageStore store;
  {
    std::ofstream out(folder_ / "usage.json", std::ios::binary);
    out << R"([{"id":"u_9","start":)" << at(9, 0, 0) << R"(,"end":)" << at(9, 0, 0)
        << R"(,"app":"vim","title":"t","category":"coding"}])";
  }
  fake::FakeIdleMonitor monitor;
  const IdleDetection idle(monitor);
  auto sampler =
      start_activity_sampler(store, folder_, clock, probe, kOwnPid, idle, builtin_category_rules());
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(store.slices().size(), 1u);
  sampler.reset();  // wakes the ten-second pause at once
}

TEST(IdleDetection, AwayWhenLockedOrWithoutInputForTheSetTime) {
  using std::chrono::milliseconds;
  using std::chrono::minutes;
  struct Case {
    const char* name;
    IdleReading reading;
    bool away;
  };
  const Case cases[] = {
      {"input just now", {milliseconds(0), false}, false},
      {"a millisecond short", {minutes(5) - milliseconds(1), false}, false},
      {"exactly the set time", {minutes(5), false}, true},
      {"long gone", {minutes(90), false}, true},
      {"locked right after input", {milliseconds(0), true}, true},
      {"the session cannot tell", {std::nullopt, false}, false},
      {"only the lock is known", {std::nullopt, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_away(c.reading, minutes(5)), c.away);
  }

  // Off (the default) never asks the monitor; on, every question is one look.
  fake::FakeIdleMonitor monitor;
  monitor.set({minutes(90), true});
  IdleDetection idle(monitor);
  EXPECT_FALSE(idle.away_now());
  EXPECT_EQ(monitor.looks(), 0u);
  idle.set_after(minutes(3));
  EXPECT_TRUE(idle.away_now());
  EXPECT_EQ(monitor.looks(), 1u);
  idle.set_after(minutes(0));
  EXPECT_FALSE(idle.away_now());
  EXPECT_EQ(monitor.looks(), 1u);
}

TEST(IdleStep, AwayTimeBecomesIdleSlicesAndInputEndsThem) {
  UsageStore store;
  const auto doc = window("/opt/kingsoft/wps-office/office6/wps", "周报.docx");
  // Writing until 10:03:00, away from 10:03:10 (the samples the sampler found idle) until
  // 10:11:50, back at 10:12:00.
  for (std::int64_t t = at(10, 0, 0); t <= at(10, 3, 0); t += 10'000) {
    ASSERT_TRUE(sampling_step(t, doc, kOwnPid, store));
  }
  for (std::int64_t t = at(10, 3, 10); t <= at(10, 11, 50); t += 10'000) idle_step(t, store);
  ASSERT_TRUE(sampling_step(at(10, 12, 0), doc, kOwnPid, store));

  struct Expected {
    std::int64_t start;
    std::int64_t end;
    const char* app;
    const char* category;
  };
  const Expected expected[] = {
      {at(10, 0, 0), at(10, 3, 0), "wps", "doc"},
      {at(10, 3, 10), at(10, 4, 50), "", "idle"},  // slices still end at the bucket edge
      {at(10, 5, 0), at(10, 9, 50), "", "idle"},
      {at(10, 10, 0), at(10, 11, 50), "", "idle"},
      {at(10, 12, 0), at(10, 12, 0), "wps", "doc"},
  };
  const auto slices = store.slices();
  ASSERT_EQ(slices.size(), std::size(expected));
  for (std::size_t i = 0; i < slices.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(slices[i].start, expected[i].start);
    EXPECT_EQ(slices[i].end, expected[i].end);
    EXPECT_EQ(slices[i].app, expected[i].app);
    EXPECT_EQ(slices[i].title, slices[i].category == "idle" ? "" : "周报.docx");
    EXPECT_EQ(slices[i].category, expected[i].category);
  }
}

TEST(ActivitySamplerIdle, RecordsIdleWhileAwayWithoutLookingAtTheWindow) {
  fake::FakeClock clock(at(10, 0, 0));
  fake::FakeForegroundProbe probe;
  probe.set(window("/usr/bin/gedit", "草稿"));
  fake::FakeIdleMonitor monitor;
  monitor.set({std::chrono::minutes(6), false});
  IdleDetection idle(monitor);
  idle.set_after(std::chrono::minutes(5));
  UsageStore store;
  {
    ActivitySampler sampler(store, clock, probe, kOwnPid, idle, std::chrono::milliseconds(1));
    ASSERT_TRUE(monitor.wait_for_looks(3, std::chrono::seconds(10)));
    EXPECT_FALSE(probe.wait_for_looks(1, std::chrono::milliseconds(0)));
    monitor.set({std::chrono::milliseconds(200), false});  // the user is back
    ASSERT_TRUE(probe.wait_for_looks(2, std::chrono::seconds(10)));
  }
  const auto slices = store.slices();
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[0].category, "idle");
  EXPECT_EQ(slices[1].app, "gedit");
  EXPECT_EQ(slices[1].category, "other");
}

}  // namespace
}  // namespace hm::desktop

#include "shell/desktop/lifecycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace hm::desktop {
namespace {

// An in-memory window system that records every call as a line.
class FakeWindows final : public ShellWindows {
 public:
  std::map<std::string, bool> windows{
      {"main", false}, {"splash", true}, {"pet", false}, {"deskcard", false}};
  std::optional<Monitor> monitor = Monitor{1920, 1080, 1.0};
  bool visibility_unknown = false;
  std::vector<std::string> calls;

  bool exists(std::string_view label) override { return windows.count(std::string(label)) > 0; }
  std::optional<bool> visible(std::string_view label) override {
    if (visibility_unknown) return std::nullopt;
    return windows.at(std::string(label));
  }
  void close(std::string_view label) override {
    calls.push_back("close " + std::string(label));
    windows.erase(std::string(label));
  }
  void show_main() override {
    calls.push_back("show main");
    windows["main"] = true;
  }
  void place_and_show(std::string_view label, storage::Corner c, bool on_top) override {
    calls.push_back("show " + std::string(label) + " at " + std::to_string(c.x) + "," +
                    std::to_string(c.y) + (on_top ? " above" : " below"));
    windows[std::string(label)] = true;
  }
  void hide(std::string_view label) override {
    calls.push_back("hide " + std::string(label));
    windows[std::string(label)] = false;
  }
  std::optional<Monitor> primary_monitor() override { return monitor; }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("hm-lifecycle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    fake_.paths.roaming = root_;
    startup_ = fake_.clock.monotonic();
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  Lifecycle make() {
    return Lifecycle(
        windows_, placement_, fake_.clock, startup_,
        [this](std::chrono::milliseconds delay, std::function<void()> task) {
          scheduled_.push_back({delay.count(), std::move(task)});
        },
        [this](std::string_view message) { log_.emplace_back(message); });
  }
  // Runs the scheduled tasks in the order they were queued.
  void run_scheduled() {
    auto tasks = std::move(scheduled_);
    scheduled_.clear();
    for (auto& task : tasks) task.run();
  }

  struct Scheduled {
    std::int64_t delay_ms;
    std::function<void()> run;
  };
  std::filesystem::path root_;
  fake::FakePlatform fake_;
  storage::PlacementFiles placement_{fake_.paths};
  std::chrono::steady_clock::time_point startup_;
  FakeWindows windows_;
  std::vector<Scheduled> scheduled_;
  std::vector<std::string> log_;
};

TEST_F(LifecycleTest, HandOverWaitsForTheSplashTimeThenShowsMainAndTheDeskWindows) {
  struct Case {
    int ready_after_ms;
    std::int64_t delay_ms;
  };
  const Case cases[] = {{1000, 2200}, {3200, 0}, {5000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ready_after_ms);
    windows_ = FakeWindows{};
    log_.clear();
    fake_.clock.set_now_ms(0);
    startup_ = fake_.clock.monotonic();
    auto lifecycle = make();
    fake_.clock.advance_ms(c.ready_after_ms);
    lifecycle.app_ready();
    ASSERT_EQ(scheduled_.size(), 1u);
    EXPECT_EQ(scheduled_[0].delay_ms, c.delay_ms);
    EXPECT_TRUE(windows_.calls.empty()) << "nothing happens before the delay";
    run_scheduled();
    // First start: no placement files, so both desk windows open at their default corners.
    EXPECT_EQ(windows_.calls,
              (std::vector<std::string>{"close splash", "show main", "show pet at 1660,770 above",
                                        "show deskcard at 1540,290 below"}));
    EXPECT_EQ(log_, (std::vector<std::string>{"pet shown (native)", "pet opened",
                                              "card shown (native)", "card opened"}));
  }
}

TEST_F(LifecycleTest, SecondAppReadySkipsTheMissingSplashAndHonoursTheSettings) {
  auto lifecycle = make();
  lifecycle.app_ready();
  run_scheduled();
  lifecycle.hide_desk(DeskWindow::kCard);
  windows_.calls.clear();
  log_.clear();

  lifecycle.app_ready();
  run_scheduled();
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"show main", "show pet at 1660,770 above"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"pet shown (native)", "pet opened"}));
}

TEST_F(LifecycleTest, FailSafeShowsMainOnlyWhenItIsNotVisible) {
  struct Case {
    const char* what;
    bool main_visible;
    bool visibility_unknown;
    bool main_exists;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"never ready", false, false, true, {"close splash", "show main"}},
      {"already handed over", true, false, true, {}},
      {"visibility unknown counts as hidden", true, true, true, {"close splash", "show main"}},
      {"no main window", false, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    windows_ = FakeWindows{};
    windows_.windows["main"] = c.main_visible;
    windows_.visibility_unknown = c.visibility_unknown;
    if (!c.main_exists) windows_.windows.erase("main");
    auto lifecycle = make();
    lifecycle.start_fail_safe();
    ASSERT_EQ(scheduled_.size(), 1u);
    EXPECT_EQ(scheduled_[0].delay_ms, 6000);
    run_scheduled();
    EXPECT_EQ(windows_.calls, c.calls);
  }
}

TEST_F(LifecycleTest, DeskWindowsUseTheRecordedCornerAndSwitchTheirSetting) {
  placement_.record_position("pet", {300, 200});
  placement_.record_position("deskcard", {1000, 500});
  windows_.monitor = Monitor{3840, 2160, 2.0};
  auto lifecycle = make();

  lifecycle.show_desk(DeskWindow::kPet);
  lifecycle.show_desk(DeskWindow::kCard);
  lifecycle.hide_desk(DeskWindow::kPet);
  // Recorded corners are physical pixels and are placed in logical ones.
  EXPECT_EQ(windows_.calls,
            (std::vector<std::string>{"show pet at 150,100 above", "show deskcard at 500,250 below",
                                      "hide pet"}));
  EXPECT_FALSE(placement_.read_on_off("pet"));
  EXPECT_TRUE(placement_.read_on_off("card"));
}

TEST_F(LifecycleTest, MissingDeskWindowIsLoggedButTheSettingStillSwitchesOn) {
  placement_.set_on_off("pet", false);
  windows_.windows.erase("pet");
  auto lifecycle = make();
  lifecycle.show_desk(DeskWindow::kPet);
  EXPECT_TRUE(windows_.calls.empty());
  EXPECT_EQ(log_, (std::vector<std::string>{"pet hwnd not found"}));
  EXPECT_TRUE(placement_.read_on_off("pet"));
}

TEST_F(LifecycleTest, OpenNamedShowsListedWindowsInOrder) {
  auto lifecycle = make();
  lifecycle.open_named(" card , pet ,Pet");
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"show deskcard at 1540,290 below",
                                                      "show pet at 1660,770 above"}));
}

TEST_F(LifecycleTest, OnlyDeskWindowMovesAreRecorded) {
  auto lifecycle = make();
  lifecycle.window_moved("pet", {10, 20});
  lifecycle.window_moved("deskcard", {30, 40});
  lifecycle.window_moved("main", {50, 60});
  EXPECT_EQ(placement_.read_position("pet"), (storage::Corner{10, 20}));
  EXPECT_EQ(placement_.read_position("deskcard"), (storage::Corner{30, 40}));
  EXPECT_EQ(placement_.read_position("main"), std::nullopt);
}

}  // namespace
}  // namespace hm::desktop

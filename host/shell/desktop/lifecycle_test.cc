#include "shell/desktop/lifecycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/testing/test_folder.h"
#include "desktop/card_keeper.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_window_system.h"
#include "shell/desktop/desk_placement_files.h"

namespace hm::desktop {
namespace {

// The main window and the splash, recording every call as a line.
class FakeWindows final : public ShellWindows {
 public:
  std::map<std::string, bool> windows{{"main", false}, {"splash", true}};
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
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    fake_.paths.roaming = root_.path();
    startup_ = fake_.clock.monotonic();
    add_desk_windows();
  }

  // The pet and the card as the window system of a fresh start finds them: hidden.
  void add_desk_windows() {
    pet_ = desktop_.add({"zi", {0, 0, 220, 250}, true, false});
    card_ = desktop_.add({"禾苗 · 桌面卡片", {0, 0, 372, 560}, true, false});
  }

  Lifecycle make() {
    return Lifecycle(
        windows_, desk_, fake_.clock, startup_,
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
  Rect corner_of(WindowId window) const { return desktop_.window(window).rect; }

  struct Scheduled {
    std::int64_t delay_ms;
    std::function<void()> run;
  };
  hm::testing::TestFolder root_;
  fake::FakePlatform fake_;
  storage::PlacementFiles files_{fake_.paths};
  DeskPlacementFiles placement_{files_};
  fake::FakeDesktop desktop_;
  std::vector<std::string> log_;
  DeskWindows desk_{desktop_, placement_, fake_.clock,
                    [this](std::string_view message) { log_.emplace_back(message); }};
  std::chrono::steady_clock::time_point startup_;
  FakeWindows windows_;
  std::vector<Scheduled> scheduled_;
  WindowId pet_ = 0;
  WindowId card_ = 0;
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
    EXPECT_EQ(windows_.calls, (std::vector<std::string>{"close splash", "show main"}));
    // First start: no placement files, so both desk windows open at their default corners.
    EXPECT_EQ(corner_of(pet_), (Rect{1660, 770, 1880, 1020}));
    EXPECT_EQ(corner_of(card_), (Rect{1508, 200, 1880, 760}));
    EXPECT_TRUE(desktop_.window(pet_).visible && desktop_.window(card_).visible);
    EXPECT_EQ(log_, (std::vector<std::string>{"pet shown (native)", "pet opened",
                                              "card shown (native)", "card opened"}));
  }
}

TEST_F(LifecycleTest, SecondAppReadySkipsTheMissingSplashAndHonoursTheSettings) {
  auto lifecycle = make();
  lifecycle.app_ready();
  run_scheduled();
  desk_.hide(DeskWindow::kCard);
  windows_.calls.clear();
  log_.clear();

  lifecycle.app_ready();
  run_scheduled();
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"show main"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"pet shown (native)", "pet opened"}));
  EXPECT_FALSE(desktop_.window(card_).visible);
}

TEST_F(LifecycleTest, AHiddenCardStaysHiddenAfterARestart) {
  desk_.show(DeskWindow::kCard);
  desk_.hide(DeskWindow::kCard);

  // The next start: new windows, the same per-user folder.
  fake::FakeDesktop desktop;
  const WindowId card = desktop.add({"禾苗 · 桌面卡片", {0, 0, 372, 560}, true, false});
  DeskWindows desk(desktop, placement_, fake_.clock, [](std::string_view) {});
  CardKeeper keeper(desktop, placement_, fake_.clock, desk.drag_state(), [](std::string_view) {});
  int sleeps = 0;
  fake_.clock.after_sleep = [&](std::int64_t) {
    if (++sleeps == 2) keeper.stop();  // after the placement at start
  };
  desktop.show_without_focus(card);  // whatever showed it, the keeper hides it at start
  keeper.run();
  fake_.clock.after_sleep = nullptr;
  EXPECT_FALSE(desktop.window(card).visible);
  Lifecycle lifecycle(
      windows_, desk, fake_.clock, startup_,
      [](std::chrono::milliseconds, std::function<void()> task) { task(); },
      [](std::string_view) {});
  lifecycle.app_ready();
  EXPECT_FALSE(desktop.window(card).visible);

  desk.show(DeskWindow::kCard);  // show_card_window switches it back on
  EXPECT_TRUE(desk.switched_on(DeskWindow::kCard));
  EXPECT_TRUE(desktop.window(card).visible);
}

TEST_F(LifecycleTest, ARecordedCornerWithAFractionFallsBackToTheDefault) {
  hm::testing::write_file(root_.path() / "cn.hemiao.hmdesktop" / "windows.json",
                          R"({"deskcard":{"x":-300,"y":40},"pet":{"x":12.5,"y":40}})");
  desk_.show(DeskWindow::kPet);
  desk_.show(DeskWindow::kCard);
  EXPECT_EQ(corner_of(pet_), (Rect{1660, 770, 1880, 1020}));
  EXPECT_EQ(corner_of(card_), (Rect{-300, 40, 72, 600}));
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

TEST_F(LifecycleTest, OpenNamedShowsListedWindowsInOrder) {
  auto lifecycle = make();
  lifecycle.open_named(" card , pet ,Pet");
  EXPECT_EQ(log_, (std::vector<std::string>{"card shown (native)", "pet shown (native)"}));
  EXPECT_TRUE(desktop_.window(pet_).visible && desktop_.window(card_).visible);
}

}  // namespace
}  // namespace hm::desktop

#include "desktop/desk_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/command_rows.h"
#include "desktop/desk_commands.h"
#include "desktop/testing/memory_desk_placement.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_window_system.h"

namespace hm::desktop {
namespace {

using Call = fake::FakeDesktop::Call;
using fake::sized;
constexpr std::int64_t kStart = 1'700'000'000'000;

class DeskWindowsTest : public ::testing::Test {
 public:
  void SetUp() override {
    main_ = desktop_.add({"禾苗桌面助手", sized(300, 100, 1320, 860)});
    card_ = desktop_.add({std::string(kCardTitle), sized(20, 20, 372, 560), true, false});
    pet_ = desktop_.add({std::string(kPetTitle), sized(10, 10, 220, 250), true, false});
    desktop_.add({"别的程序 · zi", sized(0, 0, 800, 600), false});  // not ours
  }

  // Runs `script` after every 8 ms sleep of the drag (on the drag's thread), with the number
  // of sleeps so far.
  void on_each_poll(std::function<void(int poll)> script) {
    clock_.after_sleep = [this, script = std::move(script)](std::int64_t) { script(++polls_); };
  }

  std::vector<Call> places_of(WindowId window) const {
    std::vector<Call> out;
    for (const auto& call : desktop_.calls()) {
      if (call.kind == Call::Kind::kPlace && call.window == window) out.push_back(call);
    }
    return out;
  }

  fake::FakeClock clock_{kStart};
  fake::FakeDesktop desktop_;
  testing::MemoryDeskPlacement placement_;
  std::vector<std::string> log_;
  DeskWindows desk_{desktop_, placement_, clock_,
                    [this](std::string_view line) { log_.emplace_back(line); }};
  std::atomic<int> polls_{0};
  WindowId main_ = 0;
  WindowId card_ = 0;
  WindowId pet_ = 0;
};

TEST_F(DeskWindowsTest, ShowPlacesEachWindowInItsLayerAtItsDefaultCornerWithoutTheFocus) {
  desk_.show(DeskWindow::kPet);
  desk_.show(DeskWindow::kCard);

  const std::vector<Call> calls = desktop_.calls();
  ASSERT_EQ(calls.size(), 6u);
  struct Expected {
    Call::Kind kind;
    WindowId window;
    Layer layer;
    std::optional<Point> top_left;
  };
  const Expected expected[] = {
      {Call::Kind::kPlace, pet_, Layer::kTopmost, Point{1660, 770}},
      {Call::Kind::kPlace, pet_, Layer::kTopmost, std::nullopt},
      {Call::Kind::kShow, pet_, Layer::kTopmost, std::nullopt},
      {Call::Kind::kPlace, card_, Layer::kBottom, Point{1508, 200}},
      {Call::Kind::kPlace, card_, Layer::kBottom, std::nullopt},
      {Call::Kind::kShow, card_, Layer::kTopmost, std::nullopt},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].kind, expected[i].kind);
    EXPECT_EQ(calls[i].window, expected[i].window);
    if (calls[i].kind == Call::Kind::kPlace) {
      EXPECT_EQ(calls[i].layer, expected[i].layer);
      EXPECT_EQ(calls[i].top_left, expected[i].top_left);
    }
  }
  EXPECT_EQ(desktop_.order().front(), pet_);
  EXPECT_EQ(desktop_.order().back(), card_);
  EXPECT_TRUE(desktop_.window(pet_).visible);
  EXPECT_EQ(desktop_.window(card_).rect, sized(1508, 200, 372, 560));
  EXPECT_EQ(log_, (std::vector<std::string>{"pet shown (native)", "card shown (native)"}));
  EXPECT_TRUE(placement_.read_on_off("pet"));
  EXPECT_TRUE(placement_.read_on_off("card"));
}

TEST_F(DeskWindowsTest, ShowUsesTheRecordedCornerEvenLeftOfThePrimaryMonitor) {
  placement_.record_position("pet", {-300, 40});
  desk_.show(DeskWindow::kPet);
  EXPECT_EQ(desktop_.window(pet_).rect, sized(-300, 40, 220, 250));
}

TEST_F(DeskWindowsTest, AMissingWindowIsLoggedAndItsSettingStillSwitches) {
  desktop_.remove(pet_);
  placement_.set_on_off("pet", false);
  desk_.show(DeskWindow::kPet);
  EXPECT_EQ(log_, (std::vector<std::string>{"pet hwnd not found"}));
  EXPECT_TRUE(placement_.read_on_off("pet"));

  desk_.hide(DeskWindow::kPet);
  EXPECT_FALSE(placement_.read_on_off("pet"));
  EXPECT_TRUE(desktop_.calls().empty());
}

TEST_F(DeskWindowsTest, HideSwitchesTheSettingOffAndHidesWithoutALogLine) {
  desk_.show(DeskWindow::kCard);
  log_.clear();
  desk_.hide(DeskWindow::kCard);
  EXPECT_FALSE(desktop_.window(card_).visible);
  EXPECT_FALSE(desk_.switched_on(DeskWindow::kCard));
  EXPECT_TRUE(desk_.switched_on(DeskWindow::kPet));
  EXPECT_TRUE(log_.empty());
}

TEST_F(DeskWindowsTest, DragFollowsThePointerUntilTheButtonIsReleased) {
  struct Case {
    const char* which;
    WindowId DeskWindowsTest::*window;
    Layer layer;
  };
  const Case cases[] = {
      {"pet", &DeskWindowsTest::pet_, Layer::kTopmost},
      {"card", &DeskWindowsTest::card_, Layer::kBottom},
      {"anything else is the card", &DeskWindowsTest::card_, Layer::kBottom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    const WindowId window = this->*c.window;
    desktop_.change(window, [](fake::FakeWindow& w) { w.rect = sized(1000, 500, 220, 250); });
    desktop_.clear_calls();
    polls_ = 0;
    desktop_.set_pointer(Point{1100, 600}, true);
    std::vector<std::int64_t> quiet_while_moving;
    std::int64_t released_at = 0;
    on_each_poll([&](int poll) {
      if (poll > 1)
        quiet_while_moving.push_back(desk_.drag_state().quiet_until_ms() - clock_.now_ms());
      if (poll <= 3) {
        desktop_.set_pointer(Point{1100 + 10 * poll, 600 - 5 * poll}, true);
      } else {
        desktop_.set_pointer(Point{1400, 900}, false);
        if (released_at == 0) released_at = clock_.now_ms();
      }
    });
    const std::int64_t began_at = clock_.now_ms();
    ASSERT_TRUE(desk_.drag_begin(c.which));
    desk_.join_drags();

    const auto places = places_of(window);
    ASSERT_EQ(places.size(), 3u) << "one move per poll while held, none after the release";
    for (const auto& place : places) EXPECT_EQ(place.layer, c.layer);
    EXPECT_EQ(places.back().top_left, (Point{1030, 485}));
    EXPECT_EQ(desktop_.window(window).rect, sized(1030, 485, 220, 250));
    // Polls are 8 ms apart; the loop ends at the first poll that finds the button up.
    EXPECT_EQ(released_at - began_at, 4 * 8);
    EXPECT_EQ(polls_.load(), 4);
    EXPECT_FALSE(desk_.drag_state().in_progress());
    EXPECT_EQ(desk_.drag_state().quiet_until_ms(), released_at + 900);
    // Each move sets it 1500 ms ahead; the next poll comes 8 ms later.
    for (std::int64_t left : quiet_while_moving) EXPECT_EQ(left, 1500 - 8);
  }
}

TEST_F(DeskWindowsTest, DragBeginSetsTheQuietTimeFourSecondsAhead) {
  desktop_.set_pointer(Point{20, 20}, true);
  std::int64_t quiet_at_first_poll = 0;
  on_each_poll([&](int poll) {
    if (poll == 1) quiet_at_first_poll = desk_.drag_state().quiet_until_ms();
    desktop_.set_pointer(Point{20, 20}, false);
  });
  ASSERT_TRUE(desk_.drag_begin("pet"));
  desk_.join_drags();
  EXPECT_EQ(quiet_at_first_poll, kStart + 4000);
}

TEST_F(DeskWindowsTest, DragBeginAnswersFalseWhenItCannotStart) {
  struct Case {
    const char* what;
    std::function<void(fake::FakeDesktop&, WindowId pet)> arrange;
  };
  const Case cases[] = {
      {"rectangle unreadable", [](fake::FakeDesktop& d, WindowId) { d.set_rect_fails(true); }},
      {"cursor unreadable",
       [](fake::FakeDesktop& d, WindowId) { d.set_pointer(std::nullopt, true); }},
      {"no pet window", [](fake::FakeDesktop& d, WindowId pet) { d.remove(pet); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    desktop_.set_pointer(Point{1, 1}, true);
    desktop_.set_rect_fails(false);
    c.arrange(desktop_, pet_);
    EXPECT_FALSE(desk_.drag_begin("pet"));
    EXPECT_FALSE(desk_.drag_state().in_progress());
    EXPECT_EQ(desk_.drag_state().quiet_until_ms(), 0);
  }
}

TEST_F(DeskWindowsTest, AHiddenCardIsStillFoundAndDragged) {
  ASSERT_FALSE(desktop_.window(card_).visible);
  desktop_.set_pointer(Point{30, 30}, true);
  on_each_poll([&](int poll) { desktop_.set_pointer(Point{30 + poll, 30}, poll < 2); });
  ASSERT_TRUE(desk_.drag_begin("card"));
  desk_.join_drags();
  EXPECT_EQ(desktop_.window(card_).rect.left, 21);
}

TEST_F(DeskWindowsTest, DragEndStopsTheMovesAtOnce) {
  desktop_.set_pointer(Point{20, 20}, true);
  std::int64_t ended_at = 0;
  on_each_poll([&](int poll) {
    desktop_.set_pointer(Point{20 + poll, 20}, true);  // the button stays down throughout
    if (poll == 2) {
      desk_.drag_end();
      ended_at = clock_.now_ms();
      EXPECT_EQ(desk_.drag_state().quiet_until_ms(), ended_at + 800);
    }
  });
  ASSERT_TRUE(desk_.drag_begin("pet"));
  desk_.join_drags();
  EXPECT_EQ(places_of(pet_).size(), 1u);
  EXPECT_FALSE(desk_.drag_state().in_progress());
  // The drag's own end follows at the same poll and sets its 900 ms.
  EXPECT_EQ(desk_.drag_state().quiet_until_ms(), ended_at + 900);
}

TEST_F(DeskWindowsTest, ASecondDragTakesOverAndBothEndOnRelease) {
  desktop_.change(card_, [](fake::FakeWindow& w) { w.rect = sized(100, 100, 372, 560); });
  desktop_.change(pet_, [](fake::FakeWindow& w) { w.rect = sized(500, 500, 220, 250); });
  desktop_.set_pointer(Point{110, 110}, true);
  bool second_started = false;
  on_each_poll([&](int poll) {
    if (poll == 2) second_started = desk_.drag_begin("pet");  // from inside the first drag
    desktop_.set_pointer(Point{110 + poll, 110}, poll < 8);
  });
  ASSERT_TRUE(desk_.drag_begin("card"));
  desk_.join_drags();
  ASSERT_TRUE(second_started);
  // The card moved once, before the second drag; from then on both threads moved the pet.
  EXPECT_EQ(places_of(card_).size(), 1u);
  EXPECT_EQ(desktop_.window(card_).rect.left, 101);
  EXPECT_GE(places_of(pet_).size(), 2u);
  EXPECT_EQ(desktop_.window(pet_).rect.top, 500);
  for (const auto& place : places_of(pet_)) EXPECT_EQ(place.layer, Layer::kTopmost);
  EXPECT_FALSE(desk_.drag_state().in_progress());
}

TEST_F(DeskWindowsTest, OnlyTheDeskWindowsMovesAreRecorded) {
  desk_.window_moved("pet", {10, 20});
  desk_.window_moved("deskcard", {30, 40});
  desk_.window_moved("main", {50, 60});
  desk_.window_moved("card", {70, 80});
  EXPECT_EQ(placement_.read_position("pet"), (Point{10, 20}));
  EXPECT_EQ(placement_.read_position("deskcard"), (Point{30, 40}));
  EXPECT_EQ(placement_.records(), 2);
}

TEST_F(DeskWindowsTest, TheCommandsAnswerAtOnceAsTheTableSays) {
  CommandTable table;
  add_command_rows(table);
  install_desk_commands(table, desk_);
  struct Case {
    const char* name;
    Json args;
    Json answer;
  };
  const Case cases[] = {
      {"show_pet_window", Json::object(), nullptr},  {"show_card_window", Json::object(), nullptr},
      {"hide_card_window", Json::object(), nullptr}, {"drag_end", Json::object(), nullptr},
      {"drag_begin", Json{{"which", "pet"}}, false},  // the pointer cannot be read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = table.dispatch(c.name, c.args);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value(), c.answer);
  }
  EXPECT_TRUE(desktop_.window(pet_).visible);
  EXPECT_FALSE(desktop_.window(card_).visible);
  EXPECT_FALSE(placement_.read_on_off("card"));

  desktop_.set_pointer(Point{1700, 800}, false);
  EXPECT_EQ(table.dispatch("drag_begin", Json{{"which", "pet"}}).value(), true);
  desk_.join_drags();
  auto missing = table.dispatch("drag_begin", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("which"), std::string::npos);
}

}  // namespace
}  // namespace hm::desktop

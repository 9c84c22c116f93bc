#include "desktop/card_keeper.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/testing/memory_desk_placement.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_window_system.h"

namespace hm::desktop {
namespace {

using Call = fake::FakeDesktop::Call;
using fake::sized;
constexpr std::int64_t kStart = 1'700'000'000'000;

class CardKeeperTest : public ::testing::Test {
 public:
  void SetUp() override {
    card_ = desktop_.add({std::string(kCardTitle), sized(0, 0, 372, 560), true, false});
    pet_ = desktop_.add({std::string(kPetTitle), sized(0, 0, 220, 250), true, false});
  }

  // Runs the keeper on this thread. `before_pass(pass)` runs just before each pass does its
  // work (pass 0: before the placement at start); the run stops after `last_pass`. Answers the
  // passes at which the card was pushed to the bottom.
  std::vector<int> run(int last_pass, std::function<void(int pass)> before_pass = {}) {
    std::vector<int> pushes;
    std::size_t seen = 0;
    int pass = -1;
    auto note_pushes = [&] {
      const auto calls = desktop_.calls();
      for (; seen < calls.size(); ++seen) {
        const Call& call = calls[seen];
        if (call.kind == Call::Kind::kPlace && call.window == card_ && !call.top_left) {
          pushes.push_back(pass);
        }
      }
    };
    CardKeeper keeper(desktop_, placement_, clock_, drag_,
                      [this](std::string_view line) { log_.emplace_back(line); });
    clock_.after_sleep = [&](std::int64_t) {
      note_pushes();
      ++pass;
      if (pass > last_pass) keeper.stop();
      if (before_pass) before_pass(pass);
    };
    keeper.run();
    clock_.after_sleep = nullptr;
    return pushes;
  }

  // A visible, titled window of another program right over the card.
  WindowId cover_card(fake::FakeWindow window = {"文档 - 编辑器", {}, false}) {
    const Rect card = desktop_.window(card_).rect;
    if (window.rect == Rect{}) {
      window.rect = {card.left - 10, card.top - 10, card.right + 10, card.bottom + 10};
    }
    return desktop_.add(window);
  }

  fake::FakeClock clock_{kStart};
  fake::FakeDesktop desktop_;
  testing::MemoryDeskPlacement placement_;
  DragState drag_;
  std::vector<std::string> log_;
  WindowId card_ = 0;
  WindowId pet_ = 0;
};

TEST_F(CardKeeperTest, PlacesTheCardAtTheBottomAfterSixHundredMilliseconds) {
  struct Case {
    const char* what;
    std::optional<Point> recorded;
    bool card_on;
    Rect rect;
    bool visible_after;
  };
  const Case cases[] = {
      {"default corner", std::nullopt, true, sized(1508, 200, 372, 560), true},
      {"recorded corner", Point{-40, 12}, true, sized(-40, 12, 372, 560), true},
      {"switched off: hidden after placing", std::nullopt, false, sized(1508, 200, 372, 560),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    placement_.clear();
    if (c.recorded) placement_.record_position("deskcard", *c.recorded);
    placement_.set_on_off("card", c.card_on);
    desktop_.change(card_, [](fake::FakeWindow& w) { w.visible = true; });
    desktop_.raise(card_);
    desktop_.clear_calls();
    log_.clear();
    std::int64_t started = clock_.now_ms();
    std::int64_t placed_after = -1;
    run(0, [&](int pass) {
      if (pass == 0) placed_after = clock_.now_ms() - started;
    });
    EXPECT_EQ(placed_after, 600);
    EXPECT_EQ(desktop_.window(card_).rect, c.rect);
    EXPECT_EQ(desktop_.order().back(), card_);
    EXPECT_EQ(desktop_.window(card_).visible, c.visible_after);
    EXPECT_EQ(log_, (std::vector<std::string>{"card hwnd=" + std::to_string(card_) + " placed"}));
  }
}

TEST_F(CardKeeperTest, AMissingCardIsLoggedAtBoot) {
  desktop_.remove(card_);
  run(6, [&](int pass) {
    if (pass == 2) cover_card({"文档", sized(0, 0, 2000, 2000), false});
  });
  EXPECT_EQ(log_, (std::vector<std::string>{"card hwnd missing at boot"}));
  EXPECT_TRUE(desktop_.calls().empty());
}

TEST_F(CardKeeperTest, ACoveringWindowSendsTheCardDownAtEveryFifthPass) {
  struct Case {
    const char* what;
    std::function<void(CardKeeperTest&, int pass)> at_pass;
    std::vector<int> pushes;
  };
  auto cover_at = [](int when, fake::FakeWindow window = {"文档 - 编辑器", {}, false}) {
    return [when, window](CardKeeperTest& t, int pass) {
      if (pass == when) t.cover_card(window);
    };
  };
  const Case cases[] = {
      {"covered from pass 2", cover_at(2), {5, 10}},
      {"covered at pass 5 itself", cover_at(5), {5, 10}},
      {"covered from pass 6", cover_at(6), {10}},
      {"an untitled window", cover_at(2, {"", {}, false}), {}},
      {"a hidden window", cover_at(2, {"文档", {}, false, false}), {}},
      {"a minimised window", cover_at(2, {"文档", {}, false, true, true}), {}},
      {"a window of our own counts too", cover_at(2, {"禾苗桌面助手", {}, true}), {5, 10}},
      {"the centre on the window's edge",
       [](CardKeeperTest& t, int pass) {
         // The card's centre is (186, 280) once it sits at its corner (0, 0).
         if (pass == 2) t.cover_card({"文档", {0, 0, 186, 600}, false});
       },
       {}},
      {"a window below the card",
       [](CardKeeperTest& t, int pass) {
         if (pass != 2) return;
         WindowId below = t.cover_card();
         t.desktop_.place(below, Layer::kBottom, std::nullopt);
       },
       {}},
      {"the card has the focus",
       [](CardKeeperTest& t, int pass) {
         if (pass == 2) t.cover_card();
         t.desktop_.set_foreground(t.card_);
       },
       {}},
      {"the focus leaves the card",
       [](CardKeeperTest& t, int pass) {
         if (pass == 2) t.cover_card();
         t.desktop_.set_foreground(pass < 7 ? std::optional<WindowId>(t.card_) : std::nullopt);
       },
       {10}},
      {"a drag in progress",
       [](CardKeeperTest& t, int pass) {
         if (pass == 2) t.cover_card();
         if (pass == 3) t.drag_.begin({t.card_, {}, {}, false}, 0);
       },
       {}},
      {"a drag that ended at the check",
       [](CardKeeperTest& t, int pass) {
         if (pass == 2) t.cover_card();
         if (pass == 5) t.drag_.end(t.clock_.now_ms() + 900);
       },
       {10}},
      {"a drag that ended a second before the check",
       [](CardKeeperTest& t, int pass) {
         if (pass == 2) t.cover_card();
         if (pass == 4) t.drag_.end(t.clock_.now_ms() + 900);
       },
       {5, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CardKeeperTest& t = *this;
    for (WindowId id : desktop_.order()) {
      if (id != card_ && id != pet_) desktop_.remove(id);
    }
    desktop_.set_foreground(std::nullopt);
    drag_.end(0);
    placement_.clear();
    placement_.record_position("deskcard", {0, 0});
    desktop_.change(card_, [](fake::FakeWindow& w) { w.visible = true; });
    desktop_.clear_calls();
    EXPECT_EQ(run(12, [&](int pass) { c.at_pass(t, pass); }), c.pushes);
  }
}

TEST_F(CardKeeperTest, RecordsTheShownWindowsEveryPassAlsoDuringADrag) {
  desktop_.change(card_, [](fake::FakeWindow& w) { w.visible = true; });
  drag_.begin({card_, {}, {}, false}, 0);
  run(3, [&](int pass) {
    desktop_.change(card_, [pass](fake::FakeWindow& w) { w.rect = sized(pass * 10, 7, 372, 560); });
    if (pass == 3) {
      desktop_.change(pet_, [](fake::FakeWindow& w) {
        w.visible = true;
        w.rect = sized(-5, -6, 220, 250);
      });
    }
  });
  EXPECT_EQ(placement_.read_position("deskcard"), (Point{30, 7}));
  EXPECT_EQ(placement_.read_position("pet"), (Point{-5, -6}));
  // Passes 1 to 3 recorded the card; the pet only once it was shown.
  EXPECT_EQ(placement_.records(), 4);
}

TEST_F(CardKeeperTest, AHiddenWindowIsNotRecorded) {
  run(3);
  EXPECT_EQ(placement_.read_position("deskcard"), std::nullopt);
  EXPECT_EQ(placement_.read_position("pet"), std::nullopt);
}

TEST_F(CardKeeperTest, EndsAfterFourThousandPassesAndMovesAreRecordedFromThenOn) {
  desktop_.change(card_, [](fake::FakeWindow& w) { w.visible = true; });
  int passes = 0;
  CardKeeper keeper(desktop_, placement_, clock_, drag_, [](std::string_view) {});
  clock_.after_sleep = [&](std::int64_t) { ++passes; };
  keeper.run();
  clock_.after_sleep = nullptr;
  EXPECT_EQ(passes, 1 + kKeeperPasses);
  EXPECT_EQ(clock_.now_ms(), kStart + 600 + 4000 * 1000LL);

  // Nothing pushes the card down any more; a move still reaches the placement file through the
  // window's move event.
  cover_card();
  desktop_.clear_calls();
  DeskWindows desk(desktop_, placement_, clock_, [](std::string_view) {});
  desk.window_moved("deskcard", {77, 88});
  EXPECT_TRUE(desktop_.calls().empty());
  EXPECT_EQ(placement_.read_position("deskcard"), (Point{77, 88}));
}

// Where the window system tells of changes: scripted changes at moments after the start, each
// an edit of the desktop. The keeper waits for them instead of passing every second.
class CardKeeperOnChangesTest : public CardKeeperTest {
 public:
  struct Change {
    std::int64_t at_ms;  // after the placement at start
    std::function<void()> edit;
  };

  void SetUp() override {
    CardKeeperTest::SetUp();
    placement_.record_position("deskcard", {0, 0});
    desktop_.change(card_, [](fake::FakeWindow& w) { w.visible = true; });
  }

  // Runs the keeper with the changes; answers the moments (ms after the placement at start) when
  // the card was pushed to the bottom.
  std::vector<std::int64_t> run_changes(std::vector<Change> changes) {
    std::vector<std::int64_t> pushes;
    std::size_t next = 0;
    std::size_t seen = desktop_.calls().size();
    const std::int64_t started = clock_.now_ms() + 600;
    // The keeper does its work between two waits, without moving the clock on after its pass.
    auto note_pushes = [&] {
      const auto calls = desktop_.calls();
      for (; seen < calls.size(); ++seen) {
        const Call& call = calls[seen];
        if (call.kind == Call::Kind::kPlace && call.window == card_ && !call.top_left) {
          pushes.push_back(clock_.now_ms() - started);
        }
      }
    };
    desktop_.changes_script = [&](std::chrono::milliseconds timeout) {
      note_pushes();
      ++waits_;
      const std::int64_t now = clock_.now_ms() - started;
      if (next < changes.size() && changes[next].at_ms <= now + timeout.count()) {
        clock_.advance_ms(changes[next].at_ms - now);
        changes[next++].edit();
        return true;
      }
      clock_.advance_ms(timeout.count());
      return false;
    };
    CardKeeper keeper(desktop_, placement_, clock_, drag_, [](std::string_view) {});
    keeper.run();
    note_pushes();
    desktop_.changes_script = nullptr;
    finished_after_ = clock_.now_ms() - started;
    return pushes;
  }

  int waits_ = 0;
  std::int64_t finished_after_ = 0;
};

TEST_F(CardKeeperOnChangesTest, SleepsUntilAChangeAndChecksThenAtMostEveryFiveSeconds) {
  enum Kind { kCover, kNothing, kDragEnds };
  struct Case {
    const char* what;
    std::vector<std::pair<std::int64_t, Kind>> changes;  // ms after the start
    bool dragging;
    std::vector<std::int64_t> pushes;  // ms after the start
  };
  const Case cases[] = {
      {"nothing changes: nothing is looked at", {}, false, {}},
      {"a window comes over the card: pushed a second later",
       {{100'000, kCover}},
       false,
       {101'000}},
      {"a change that covers nothing", {{100'000, kNothing}}, false, {}},
      {"changes two seconds apart: the second check waits for five seconds",
       {{100'000, kCover}, {102'000, kCover}},
       false,
       {101'000, 106'000}},
      {"changes far apart are each checked a second later",
       {{100'000, kCover}, {200'000, kCover}},
       false,
       {101'000, 201'000}},
      {"a drag holds the check until it ended and its quiet time passed",
       {{100'000, kCover}, {103'000, kDragEnds}},
       true,
       {104'000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (WindowId id : desktop_.order()) {
      if (id != card_ && id != pet_) desktop_.remove(id);
    }
    drag_.end(0);
    if (c.dragging) drag_.begin({card_, {}, {}, false}, 0);
    desktop_.clear_calls();
    const int lookups = desktop_.lookups();  // before the start
    std::vector<Change> changes;
    for (const auto& [at, kind] : c.changes) {
      changes.push_back({at, [this, kind = kind] {
                           if (kind == kCover) cover_card();
                           if (kind == kDragEnds) drag_.end(clock_.now_ms() + 900);
                         }});
    }
    EXPECT_EQ(run_changes(std::move(changes)), c.pushes);
    EXPECT_EQ(finished_after_, kKeeperPasses * 1000LL);
    if (c.changes.empty()) {
      EXPECT_EQ(desktop_.lookups(), lookups + 1);  // the card's lookup at start
    }
  }
}

TEST_F(CardKeeperOnChangesTest, RecordsTheCornersOnlyAfterAChange) {
  run_changes({{50'000, [this] {
                  desktop_.change(card_,
                                  [](fake::FakeWindow& w) { w.rect = sized(33, 44, 372, 560); });
                }}});
  EXPECT_EQ(placement_.read_position("deskcard"), (Point{33, 44}));
  EXPECT_EQ(placement_.records(), 2);  // the set-up's, and the one after the change
  // One wait until the change, one until the end of the keeper's time.
  EXPECT_EQ(waits_, 2);
}

TEST_F(CardKeeperTest, RunsOnItsOwnThreadUntilItsOwnerGoes) {
  std::mutex mutex;
  std::condition_variable changed;
  int sleeps = 0;
  bool release = false;
  clock_.after_sleep = [&](std::int64_t) {
    std::unique_lock lock(mutex);
    // The second sleep comes after the placement at start; the keeper waits there.
    if (++sleeps == 2) changed.notify_all();
    changed.wait(lock, [&] { return release || sleeps < 2; });
  };
  std::vector<std::string> lines;
  {
    CardKeeperThread thread(desktop_, placement_, clock_, drag_,
                            [&](std::string_view line) { lines.emplace_back(line); });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return sleeps >= 2; }));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("card hwnd=")) << lines[0];
    release = true;
    changed.notify_all();
  }
  clock_.after_sleep = nullptr;
}

}  // namespace
}  // namespace hm::desktop

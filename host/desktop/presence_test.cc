#include "desktop/presence.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace hm::desktop {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The owner's main loop: tasks due at a time of the fake clock, run as the test moves it on.
class FakeLoop {
 public:
  explicit FakeLoop(fake::FakeClock& clock) : clock_(clock) {}

  Presence::Later later() {
    return [this](milliseconds delay, std::function<void()> task) {
      tasks_.emplace(now() + delay.count(), std::move(task));
    };
  }

  // Moves the clock on by `span`, running every task that falls due on the way, in order.
  void run_for(milliseconds span) {
    const std::int64_t end = now() + span.count();
    while (!tasks_.empty() && tasks_.begin()->first <= end) {
      auto due = tasks_.begin();
      clock_.advance_ms(due->first - now());
      auto task = std::move(due->second);
      tasks_.erase(due);
      task();
    }
    clock_.advance_ms(end - now());
  }

  std::size_t pending() const { return tasks_.size(); }

 private:
  std::int64_t now() const {
    return std::chrono::duration_cast<milliseconds>(clock_.monotonic().time_since_epoch()).count();
  }

  fake::FakeClock& clock_;
  std::multimap<std::int64_t, std::function<void()>> tasks_;
};

class PresenceTest : public ::testing::Test {
 protected:
  Presence& make(PresenceOptions options = {}) {
    presence_ = std::make_unique<Presence>(idle_, clock_, loop_.later(), options,
                                           [this](const PresenceState& s) { told_.push_back(s); });
    presence_->start();
    return *presence_;
  }
  // The idle time the back end reports: the quiet since `last_input_ms` on the fake clock.
  void input_elsewhere() { input_at_ = clock_.monotonic(); }
  void report_idle_time() {
    idle_.set({std::chrono::duration_cast<milliseconds>(clock_.monotonic() - input_at_), false});
  }
  // Moves time on in steps of 100 ms, the back end reporting its idle time all along.
  void run_for(milliseconds span) {
    for (milliseconds done{0}; done < span; done += 100ms) {
      report_idle_time();
      loop_.run_for(100ms);
    }
  }

  fake::FakeClock clock_{1'000'000};
  fake::FakeIdleMonitor idle_;
  FakeLoop loop_{clock_};
  std::chrono::steady_clock::time_point input_at_ = clock_.monotonic();
  std::vector<PresenceState> told_;
  std::unique_ptr<Presence> presence_;
};

TEST_F(PresenceTest, AskedBackEndGoesAwayAfterTheSpanAndBackAtTheNextInput) {
  Presence& presence = make({.away_after = 60s, .away_look = 2s});
  EXPECT_TRUE(presence.state().present);
  EXPECT_FALSE(presence.watching());

  // Input in another program at 30 s moves the end of the span on: still present at 60 s.
  run_for(30s);
  input_elsewhere();
  run_for(31s);
  EXPECT_TRUE(presence.state().present);
  EXPECT_TRUE(told_.empty());
  // Asked only when the span could end: at 60 s and at 90 s, not every step.
  EXPECT_EQ(idle_.looks(), 1u);

  run_for(30s);
  EXPECT_FALSE(presence.state().present);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_FALSE(told_[0].present);

  // Away, it asks every 2 s; input elsewhere brings it back within that.
  const std::size_t looks = idle_.looks();
  run_for(10s);
  EXPECT_EQ(idle_.looks() - looks, 5u);
  input_elsewhere();
  run_for(2s);
  EXPECT_TRUE(presence.state().present);
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_TRUE(told_[1].present);
}

TEST_F(PresenceTest, OwnWindowInputCountsAtOnceAndWithoutABackEndThatKnows) {
  // The back end tells nothing (no input time): only our windows' input counts.
  Presence& presence = make({.away_after = 60s, .away_look = 2s});
  loop_.run_for(60s);
  EXPECT_FALSE(presence.state().present);
  // Nothing can tell of input elsewhere, so nothing is asked while away.
  EXPECT_EQ(loop_.pending(), 0u);

  presence.input_seen();
  EXPECT_TRUE(presence.state().present);
  loop_.run_for(59s);
  presence.input_seen();
  loop_.run_for(59s);
  EXPECT_TRUE(presence.state().present);
  loop_.run_for(1s);
  EXPECT_FALSE(presence.state().present);
  EXPECT_EQ(told_.size(), 3u);
}

TEST_F(PresenceTest, ALockedScreenIsAway) {
  Presence& presence = make({.away_after = 60s, .away_look = 2s});
  run_for(60s);
  input_elsewhere();
  idle_.set({0ms, true});
  loop_.run_for(60s);
  EXPECT_FALSE(presence.state().present);
}

TEST_F(PresenceTest, AWatchingBackEndTellsTheChangesAndIsAskedOnlyAtTheEndOfASpan) {
  idle_.watchable = true;
  Presence& presence = make({.away_after = 45s});
  EXPECT_TRUE(presence.watching());
  EXPECT_EQ(idle_.watch_after(), 45s);

  loop_.run_for(45s);
  ASSERT_TRUE(idle_.tell(true));
  loop_.run_for(0ms);  // the watch's news reaches the owner's thread
  EXPECT_FALSE(presence.state().present);
  ASSERT_TRUE(idle_.tell(false));
  loop_.run_for(0ms);
  EXPECT_TRUE(presence.state().present);
  loop_.run_for(10min);
  // Once at the end of the first span and once at the end of the span after the return; this back
  // end tells no input time, so there is nothing to check the watch against after that.
  EXPECT_EQ(idle_.looks(), 2u);
  EXPECT_EQ(told_.size(), 2u);

  // Input in our window just before the watch's late news keeps the user present.
  presence.input_seen();
  ASSERT_TRUE(idle_.tell(true));
  loop_.run_for(0ms);
  EXPECT_TRUE(presence.state().present);

  // Gone, the watch is stopped and news that was on its way does nothing.
  ASSERT_TRUE(idle_.tell(true));
  presence_.reset();
  EXPECT_FALSE(idle_.tell(false));
  loop_.run_for(0ms);
}

TEST_F(PresenceTest, AWatchThatMissedItsAlarmIsFoundOutAtTheEndOfTheSpanAndStartedAgain) {
  idle_.watchable = true;
  Presence& presence = make({.away_after = 45s});
  run_for(44s);
  EXPECT_TRUE(presence.state().present);
  EXPECT_EQ(idle_.looks(), 0u);
  run_for(2s);  // the span ended and the watch told nothing
  EXPECT_FALSE(presence.state().present);
  // At the end of the span (and once more, the reading being up to a step old here).
  const std::size_t asked = idle_.looks();
  EXPECT_LE(asked, 2u);
  ASSERT_TRUE(presence.watching());

  // While away the new watch tells the return: nothing is asked meanwhile.
  run_for(10min);
  EXPECT_EQ(idle_.looks(), asked);
  input_elsewhere();
  ASSERT_TRUE(idle_.tell(false));
  loop_.run_for(0ms);
  EXPECT_TRUE(presence.state().present);

  // Input in our window just before a late "idle" keeps the user present, and the end of the
  // span after it finds the user away.
  run_for(30s);
  presence.input_seen();
  input_elsewhere();
  ASSERT_TRUE(idle_.tell(true));
  loop_.run_for(0ms);
  EXPECT_TRUE(presence.state().present);
  run_for(46s);
  EXPECT_FALSE(presence.state().present);
}

TEST_F(PresenceTest, TheWindowInFrontIsToldOnlyWhenItChanges) {
  Presence& presence = make();
  presence.set_front("main");
  presence.set_front("main");
  presence.set_front(std::nullopt);
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_EQ(told_[0].front, "main");
  EXPECT_FALSE(told_[1].front);
  EXPECT_EQ(presence_json(told_[0]).dump(), R"({"present":true,"front":"main"})");
  EXPECT_EQ(presence_json(told_[1]).dump(), R"({"present":true,"front":null})");
}

}  // namespace
}  // namespace hm::desktop

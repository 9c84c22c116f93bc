#include "core/command_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace hm {
namespace {

// A table whose one command records who called it, in the order it ran, and notices overlap.
struct RecordingTable {
  CommandTable table;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::pair<std::int64_t, std::int64_t>> order;  // written on the command thread only

  RecordingTable() {
    EXPECT_TRUE(table
                    .add("record", {{"caller", ArgType::kInteger}, {"n", ArgType::kInteger}},
                         [this](const Args& args) -> Result<Json> {
                           if (running.fetch_add(1) != 0) overlapped = true;
                           order.emplace_back(args.integer("caller"), args.integer("n"));
                           std::this_thread::yield();
                           running.fetch_sub(1);
                           return Json(args.integer("caller") * 1000 + args.integer("n"));
                         })
                    .ok());
  }
};

TEST(CommandRunner, RunsCallsFromManyThreadsOneAtATimeInArrivalOrder) {
  constexpr int kCallers = 8;
  constexpr int kCalls = 200;
  RecordingTable recording;
  std::atomic<int> wrong_answers{0};
  {
    CommandRunner runner(recording.table);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
      callers.emplace_back([&, caller] {
        for (int n = 0; n < kCalls; ++n) {
          // Every other call waits for its answer; the rest only queue.
          Json args = {{"caller", caller}, {"n", n}};
          if (n % 2 == 0) {
            auto result = runner.call("record", std::move(args));
            if (!result.ok() || result.value() != caller * 1000 + n) ++wrong_answers;
          } else {
            runner.submit("record", std::move(args), [&, caller, n](const Result<Json>& result) {
              if (!result.ok() || result.value() != caller * 1000 + n) ++wrong_answers;
            });
          }
        }
      });
    }
    for (auto& t : callers) t.join();
  }  // the runner drains its queue before it goes

  EXPECT_FALSE(recording.overlapped);
  EXPECT_EQ(wrong_answers, 0);
  ASSERT_EQ(recording.order.size(), static_cast<std::size_t>(kCallers * kCalls));
  std::vector<std::int64_t> next(kCallers, 0);
  for (const auto& [caller, n] : recording.order) {
    EXPECT_EQ(n, next[caller]) << "caller " << caller << "'s calls ran out of order";
    next[caller] = n + 1;
  }
}

TEST(CommandRunner, AnswersEveryQueuedCallBeforeItIsDestroyed) {
  CommandTable table;
  std::promise<void> release;
  auto released = release.get_future().share();
  ASSERT_TRUE(table
                  .add("slow", {},
                       [released](const Args&) -> Result<Json> {
                         released.wait();
                         return Json(true);
                       })
                  .ok());
  std::atomic<int> answered{0};
  {
    CommandRunner runner(table);
    for (int i = 0; i < 50; ++i) {
      runner.submit("slow", Json::object(), [&](const Result<Json>&) { ++answered; });
    }
    runner.submit("missing", Json::object(), [&](const Result<Json>& result) {
      if (!result.ok()) ++answered;
    });
    release.set_value();
  }
  EXPECT_EQ(answered, 51);
}

}  // namespace
}  // namespace hm

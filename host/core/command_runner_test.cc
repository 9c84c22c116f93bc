#include "core/command_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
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

// ---- with a main loop ---------------------------------------------------------------------

// A main loop of its own thread: runs posted tasks in order until destroyed (after the rest).
class ThreadMainLoop final : public MainLoop {
 public:
  ThreadMainLoop() : thread_([this] { loop(); }) {}
  ~ThreadMainLoop() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

// "save" waits until released; "load" and "window" (a main-loop row) answer at once. Each logs
// its name and thread.
struct LaneTable {
  CommandTable table;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<std::string> ran;  // guarded by mutex
  std::vector<std::thread::id> threads;

  void note(const std::string& name) {
    std::lock_guard lock(mutex);
    ran.push_back(name);
    threads.push_back(std::this_thread::get_id());
  }
  LaneTable() {
    auto add = [this](const char* name, CommandThread thread, bool waits) {
      EXPECT_TRUE(table
                      .add(
                          name, {},
                          [this, name, waits](const Args&) -> Result<Json> {
                            if (waits) released.wait();
                            note(name);
                            return Json(name);
                          },
                          thread)
                      .ok());
    };
    add("save", CommandThread::kWorker, true);
    add("load", CommandThread::kWorker, false);
    add("window", CommandThread::kMain, false);
  }
};

TEST(CommandRunner, WindowRowsRunOnTheMainLoopWithoutWaitingForTheDisk) {
  LaneTable lanes;
  ThreadMainLoop main;
  std::promise<std::thread::id> window_replied;
  std::promise<std::thread::id> load_replied;
  {
    CommandRunner runner(lanes.table, &main);
    runner.submit("save", Json::object(), nullptr);
    runner.submit("load", Json::object(),
                  [&](const Result<Json>&) { load_replied.set_value(std::this_thread::get_id()); });
    runner.submit("window", Json::object(), [&](const Result<Json>& result) {
      EXPECT_EQ(result.value(), "window");
      window_replied.set_value(std::this_thread::get_id());
    });
    // The window command answers while the save still holds the worker.
    EXPECT_EQ(window_replied.get_future().get(), main.id());
    lanes.release.set_value();
    EXPECT_NE(load_replied.get_future().get(), main.id());
  }
  EXPECT_EQ(lanes.ran, (std::vector<std::string>{"window", "save", "load"}));
}

TEST(CommandRunner, UnreadCallsAreReadOnTheWorkerInTheirPlace) {
  LaneTable lanes;
  ThreadMainLoop main;
  std::vector<std::string> replies;  // written on the worker, then on the main loop, in turn
  std::promise<void> done;
  {
    CommandRunner runner(lanes.table, &main);
    runner.submit("save", Json::object(), nullptr);
    auto read_as = [&lanes](std::string name) {
      return [&lanes, name]() -> Result<CommandRunner::Call> {
        lanes.note("read " + name);
        if (name == "bad") return Failure{"not a message"};
        return CommandRunner::Call{name, Json::object()};
      };
    };
    auto reply = [&replies](const Result<Json>& r) {
      replies.push_back(r ? r.value().get<std::string>() : "failed: " + r.error());
    };
    runner.submit_unread(read_as("load"), reply);
    runner.submit_unread(read_as("bad"), reply);
    runner.submit_unread(read_as("window"), [&](const Result<Json>& r) {
      reply(r);
      done.set_value();
    });
    lanes.release.set_value();
    done.get_future().get();
  }
  EXPECT_EQ(lanes.ran, (std::vector<std::string>{"save", "read load", "load", "read bad",
                                                 "read window", "window"}));
  EXPECT_EQ(replies, (std::vector<std::string>{"load", "failed: not a message", "window"}));
  EXPECT_EQ(lanes.threads.back(), main.id());
}

TEST(CommandRunner, WithoutAMainLoopWindowRowsRunOnTheWorkerInOrder) {
  LaneTable lanes;
  {
    CommandRunner runner(lanes.table);
    runner.submit("save", Json::object(), nullptr);
    runner.submit("window", Json::object(), nullptr);
    lanes.release.set_value();
  }
  EXPECT_EQ(lanes.ran, (std::vector<std::string>{"save", "window"}));
}

}  // namespace
}  // namespace hm

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "core/command_table.h"
#include "core/main_loop.h"

namespace hm {

// Runs commands one at a time, in arrival order, on one worker thread: the disk and the network
// never hold the main loop, and a save and a load of the same key never change places. Long
// commands hold the worker. With a main loop, the rows that touch windows run there instead
// (CommandThread::kMain), in their own arrival order; without one, every row runs on the worker.
class CommandRunner {
 public:
  // Runs on the thread that ran the command: the worker, or the main loop for its rows.
  using Reply = std::function<void(const Result<Json>&)>;
  struct Call {
    std::string name;
    Json args;
  };
  // Reads a call on the worker: a failure is the reply, and no command runs.
  using ReadCall = std::function<Result<Call>()>;

  // `main` (optional) must outlive the runner, and the runner every task it posted there.
  explicit CommandRunner(const CommandTable& table, MainLoop* main = nullptr);
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Queues a call.
  void submit(std::string name, Json args, Reply reply);
  // Queues a call that is read only when its turn comes, so that reading a large message holds
  // the worker rather than the thread that received it.
  void submit_unread(ReadCall read, Reply reply);
  // Queues a call and waits for its outcome. Must not be called on the worker or the main loop.
  Result<Json> call(std::string name, Json args);

 private:
  struct Job {
    Call call;
    ReadCall read;  // when set, gives `call` on the worker
    Reply reply;
  };
  void queue(Job job);
  void loop();
  void run(Job job);
  bool on_main(const std::string& name) const;
  void post_to_main(Call call, Reply reply);

  const CommandTable& table_;
  MainLoop* main_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace hm

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "core/command_table.h"

namespace hm {

// Runs commands one at a time, in arrival order, on one command thread. Long commands hold it.
class CommandRunner {
 public:
  using Reply = std::function<void(const Result<Json>&)>;

  explicit CommandRunner(const CommandTable& table);
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Queues a call; `reply` runs on the command thread with the outcome.
  void submit(std::string name, Json args, Reply reply);
  // Queues a call and waits for its outcome. Must not be called on the command thread.
  Result<Json> call(std::string name, Json args);

 private:
  struct Job {
    std::string name;
    Json args;
    Reply reply;
  };
  void loop();

  const CommandTable& table_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace hm

#include "core/command_runner.h"

namespace hm {

CommandRunner::CommandRunner(const CommandTable& table)
    : table_(table), thread_([this] { loop(); }) {}

CommandRunner::~CommandRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CommandRunner::submit(std::string name, Json args, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(name), std::move(args), std::move(reply)});
  }
  wake_.notify_one();
}

Result<Json> CommandRunner::call(std::string name, Json args) {
  std::promise<Result<Json>> outcome;
  auto future = outcome.get_future();
  submit(std::move(name), std::move(args),
         [&outcome](const Result<Json>& result) { outcome.set_value(result); });
  return future.get();
}

void CommandRunner::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result<Json> result = table_.dispatch(job.name, std::move(job.args));
    if (job.reply) job.reply(result);
  }
}

}  // namespace hm

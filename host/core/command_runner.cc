#include "core/command_runner.h"

#include <memory>

namespace hm {

CommandRunner::CommandRunner(const CommandTable& table, MainLoop* main)
    : table_(table), main_(main), thread_([this] { loop(); }) {}

CommandRunner::~CommandRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool CommandRunner::on_main(const std::string& name) const {
  return main_ != nullptr && table_.runs_on_main(name);
}

void CommandRunner::post_to_main(Call call, Reply reply) {
  auto job = std::make_shared<std::pair<Call, Reply>>(std::move(call), std::move(reply));
  main_->post([this, job] {
    Result<Json> result = table_.dispatch(job->first.name, std::move(job->first.args));
    if (job->second) job->second(result);
  });
}

void CommandRunner::submit(std::string name, Json args, Reply reply) {
  if (on_main(name)) {
    post_to_main({std::move(name), std::move(args)}, std::move(reply));
    return;
  }
  queue({{std::move(name), std::move(args)}, nullptr, std::move(reply)});
}

void CommandRunner::submit_unread(ReadCall read, Reply reply) {
  queue({{}, std::move(read), std::move(reply)});
}

void CommandRunner::queue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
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

void CommandRunner::run(Job job) {
  if (job.read) {
    auto read = job.read();
    job.read = nullptr;  // lets go of the message before the command runs
    if (!read) {
      if (job.reply) job.reply(Failure{read.error()});
      return;
    }
    job.call = std::move(read).value();
    // A window command read here still runs on the main loop.
    if (on_main(job.call.name)) {
      post_to_main(std::move(job.call), std::move(job.reply));
      return;
    }
  }
  Result<Json> result = table_.dispatch(job.call.name, std::move(job.call.args));
  if (job.reply) job.reply(result);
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
    run(std::move(job));
  }
}

}  // namespace hm

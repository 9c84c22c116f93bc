#include "platform/linux/process_launcher_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace hm {

namespace {

// Runs in the forked child only: async-signal-safe calls, then exec or _exit.
[[noreturn]] void exec_grandchild(char* const* args, char* const* env, bool keep_output,
                                  int report_fd) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    if (!keep_output) {
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  execvpe(args[0], args, env);
  int err = errno;
  [[maybe_unused]] auto written = write(report_fd, &err, sizeof err);
  _exit(127);
}

std::vector<char*> argument_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

// This process's environment with `added` ("NAME=value") put in, each replacing its name.
std::vector<std::string> environment_with(const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& a : added) replaced = replaced || a.substr(0, a.find('=')) == name;
    if (!replaced) env.emplace_back(text);
  }
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

}  // namespace

bool PosixProcessLauncher::detach(const std::vector<std::string>& argv, const DetachedLaunch& how) {
  std::vector<char*> args = argument_pointers(argv);
  // Made before the fork: the child may only make async-signal-safe calls.
  const std::vector<std::string> environment = environment_with(how.environment);
  std::vector<char*> env = argument_pointers(environment);

  // The pipe closes on a successful exec; a failed exec writes its errno into it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;

  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild < 0) _exit(1);
    if (grandchild > 0) _exit(0);
    exec_grandchild(args.data(), env.data(), how.keep_output, report[1]);
  }

  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  bool intermediate_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return intermediate_ok && got == 0;
}

std::optional<ProcessOutcome> PosixProcessLauncher::run(const std::vector<std::string>& argv,
                                                        std::chrono::milliseconds limit) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  std::vector<char*> args = argument_pointers(argv);
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return std::nullopt;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    return std::nullopt;
  }

  constexpr std::size_t kMaxOutput = 1 << 20;
  ProcessOutcome outcome;
  bool timed_out = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd readable{output[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = ready == 0;
      break;
    }
    char buffer[4096];
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of output: the program closed it or ended
    if (outcome.output.size() < kMaxOutput) {
      outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(output[0]);
  // A program may close its output and go on running: it still gets only what is left of the
  // time limit.
  int status = 0;
  while (!timed_out) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      break;
    }
    usleep(2000);
  }
  if (timed_out) {
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  outcome.exit_code = !timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (outcome.output.size() > kMaxOutput) outcome.output.resize(kMaxOutput);
  return outcome;
}

}  // namespace hm

#include "platform/linux/process_launcher_posix.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace hm {

namespace {

// Runs in the forked child only: async-signal-safe calls, then exec or _exit.
[[noreturn]] void exec_grandchild(char* const* args, int report_fd) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  execvp(args[0], args);
  int err = errno;
  [[maybe_unused]] auto written = write(report_fd, &err, sizeof err);
  _exit(127);
}

}  // namespace

bool PosixProcessLauncher::launch_detached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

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
    exec_grandchild(args.data(), report[1]);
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

}  // namespace hm

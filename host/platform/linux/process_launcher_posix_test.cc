#include "platform/linux/process_launcher_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace hm {
namespace {

using namespace std::chrono_literals;

TEST(PosixProcessLauncherRun, HandsEachArgumentOverAsItIsAndCollectsTheOutput) {
  PosixProcessLauncher launcher;
  // No shell sees these: quotes, spaces and substitutions arrive unchanged.
  auto outcome = launcher.run({"printf", "%s|", "a b", "'$(echo x)'", "; rm -rf /"}, 5s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->output, "a b|'$(echo x)'|; rm -rf /|");
}

TEST(PosixProcessLauncherRun, AnswersTheExitCodeAndNothingForAMissingProgram) {
  PosixProcessLauncher launcher;
  auto failed = launcher.run({"sh", "-c", "echo out; echo err >&2; exit 3"}, 5s);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->exit_code, 3);
  EXPECT_EQ(failed->output, "out\n");
  EXPECT_EQ(launcher.run({"hm-no-such-program-anywhere"}, 5s), std::nullopt);
  EXPECT_EQ(launcher.run({}, 5s), std::nullopt);
}

TEST(PosixProcessLauncherRun, EndsAProgramThatOutlivesTheLimit) {
  PosixProcessLauncher launcher;
  struct Case {
    const char* what;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"keeps its output open", {"sleep", "30"}},
      {"closes its output first", {"sh", "-c", "exec >/dev/null; sleep 30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    auto outcome = launcher.run(c.argv, 200ms);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exit_code, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  }
}

// What a detached `sh -c SCRIPT` writes to this process's standard output while it runs.
std::string detached_output(PosixProcessLauncher& launcher, const std::string& script,
                            const DetachedLaunch& how) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
  const bool started = launcher.launch_detached({"sh", "-c", script}, how);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string out = started ? "" : "not started";
  char buffer[256];
  ssize_t got;
  // The pipe ends once the program, the last writer, has gone.
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  close(ends[0]);
  return out;
}

TEST(PosixProcessLauncherDetached, AddsToTheEnvironmentAndKeepsTheOutputWhenAsked) {
  PosixProcessLauncher launcher;
  setenv("HM_LAUNCH_TEST_KEPT", "mine", 1);
  setenv("HM_LAUNCH_TEST_REPLACED", "old", 1);
  const std::string script =
      "printf '%s,%s,%s' \"$HM_LAUNCH_TEST_KEPT\" \"$HM_LAUNCH_TEST_REPLACED\" "
      "\"$HM_LAUNCH_TEST_NEW\"";
  EXPECT_EQ(detached_output(launcher, script,
                            {{"HM_LAUNCH_TEST_REPLACED=new", "HM_LAUNCH_TEST_NEW=a b"}, true}),
            "mine,new,a b");
  // By default the output is discarded.
  EXPECT_EQ(detached_output(launcher, script, {}), "");
  unsetenv("HM_LAUNCH_TEST_KEPT");
  unsetenv("HM_LAUNCH_TEST_REPLACED");
}

}  // namespace
}  // namespace hm

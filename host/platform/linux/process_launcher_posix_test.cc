#include "platform/linux/process_launcher_posix.h"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace hm

#include "shell/single_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/utf8_path.h"
#include "platform/fake/fake_platform.h"

namespace hm {
namespace {

using namespace std::chrono_literals;

// A data folder held, or not, round by round (one round per claim): `free(round)` says whether
// the claim of that round succeeds, `holder(round)` what the holder answers then.
class ScriptedInstances final : public SingleInstance {
 public:
  std::function<bool(int round)> free = [](int) { return false; };
  std::function<RunningCopy(int round)> holder = [](int) { return RunningCopy{}; };
  int rounds = 0;
  std::vector<InstanceMode> asked;

  std::unique_ptr<InstanceClaim> claim(const std::filesystem::path&, LaunchListener) override {
    if (!free(rounds++)) return nullptr;
    return std::make_unique<InstanceClaim>();
  }
  RunningCopy ask(const std::filesystem::path&, InstanceMode asking,
                  std::chrono::milliseconds) override {
    asked.push_back(asking);
    return holder(rounds - 1);
  }
};

RunningCopy answered(CopyAnswer answer) { return {answer, 4242}; }

struct Outcome {
  bool claimed = false;
  std::optional<int> exit_code;
  std::string err;
  int rounds = 0;
  std::int64_t waited_ms = 0;
};

Outcome settle(ScriptedInstances& instances, InstanceMode mode) {
  fake::FakeClock clock;
  std::ostringstream err;
  const auto start = clock.monotonic();
  DataFolderClaim claimed = claim_data_folder(
      instances, clock, utf8_path("/home/禾苗/data"), mode,
      [](InstanceMode) { return CopyAnswer::kDesktop; }, err);
  return {claimed.claim != nullptr, claimed.exit_code, err.str(), instances.rounds,
          std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic() - start).count()};
}

TEST(ClaimDataFolder, AFreeFolderIsClaimedWithoutAWord) {
  ScriptedInstances instances;
  instances.free = [](int) { return true; };
  Outcome outcome = settle(instances, InstanceMode::kDesktop);
  EXPECT_TRUE(outcome.claimed);
  EXPECT_EQ(outcome.exit_code, std::nullopt);
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(instances.asked.empty());
}

TEST(ClaimDataFolder, ALaunchBesideARunningCopyHandsOverOrGivesWay) {
  struct Case {
    const char* what;
    InstanceMode mode;
    CopyAnswer holder;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {"desktop beside desktop", InstanceMode::kDesktop, CopyAnswer::kDesktop, 0,
       "hmdesktop: 禾苗桌面助手已经在运行（进程 4242），已把它的主界面叫到前面。\n"},
      {"desktop beside serve", InstanceMode::kDesktop, CopyAnswer::kServe, 1,
       "hmdesktop: 这个数据文件夹（/home/禾苗/data）正由一份服务模式的禾苗桌面助手使用（进程 "
       "4242）。请在浏览器里打开它的地址，或者先结束它再启动。\n"},
      {"serve beside desktop", InstanceMode::kServe, CopyAnswer::kDesktop, 1,
       "hmdesktop: 这个数据文件夹（/home/禾苗/data）已经有一份禾苗桌面助手在运行（进程 "
       "4242），服务模式不能再同时开一份。先退出它再启动。\n"},
      {"serve beside serve", InstanceMode::kServe, CopyAnswer::kServe, 1,
       "hmdesktop: 这个数据文件夹（/home/禾苗/data）已经有一份禾苗桌面助手在运行（进程 "
       "4242），服务模式不能再同时开一份。先退出它再启动。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedInstances instances;
    instances.holder = [&](int) { return answered(c.holder); };
    Outcome outcome = settle(instances, c.mode);
    EXPECT_FALSE(outcome.claimed);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.err, c.says);
    EXPECT_EQ(instances.asked, std::vector<InstanceMode>{c.mode}) << "asked once, as it runs";
  }
}

// The restart after an update, or a copy that is still starting: the launch tries again.
TEST(ClaimDataFolder, WaitsForACopyThatIsQuittingOrNotAnsweringYet) {
  struct Case {
    const char* what;
    std::function<bool(int)> free;
    std::function<RunningCopy(int)> holder;
    bool claimed;
    std::optional<int> exit_code;
    int rounds;
  };
  const Case cases[] = {
      {"the old copy quits", [](int round) { return round == 3; },
       [](int) { return answered(CopyAnswer::kQuitting); }, true, std::nullopt, 4},
      {"the holder answers once it listens", [](int) { return false; },
       [](int round) { return round < 2 ? RunningCopy{} : answered(CopyAnswer::kDesktop); }, false,
       0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedInstances instances;
    instances.free = c.free;
    instances.holder = c.holder;
    Outcome outcome = settle(instances, InstanceMode::kDesktop);
    EXPECT_EQ(outcome.claimed, c.claimed);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_EQ(outcome.rounds, c.rounds);
    EXPECT_EQ(outcome.waited_ms, (c.rounds - 1) * 100);
  }
}

TEST(ClaimDataFolder, GivesUpOnACopyThatNeverAnswers) {
  for (CopyAnswer stuck : {CopyAnswer::kQuitting, CopyAnswer::kDesktop}) {
    ScriptedInstances instances;
    const bool quitting = stuck == CopyAnswer::kQuitting;
    instances.holder = [&](int) { return quitting ? answered(stuck) : RunningCopy{{}, 4242}; };
    Outcome outcome = settle(instances, InstanceMode::kServe);
    EXPECT_FALSE(outcome.claimed);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.waited_ms, 5000);
    EXPECT_EQ(outcome.err,
              "hmdesktop: 这个数据文件夹（/home/禾苗/data）已经有一份禾苗桌面助手在用（进程 "
              "4242），但它没有应答。结束它之后再启动。\n");
  }
}

}  // namespace
}  // namespace hm

#include "platform/win32/single_instance_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>

#include "core/testing/test_folder.h"

namespace hm {
namespace {

using namespace std::chrono_literals;
using testing::TestFolder;

LaunchListener answering(CopyAnswer answer, std::atomic<int>* heard) {
  return [=](InstanceMode) {
    ++*heard;
    return answer;
  };
}

TEST(WindowsSingleInstance, OneClaimPerDataFolderUntilItIsDropped) {
  TestFolder root;
  std::atomic<int> heard = 0;
  WindowsSingleInstance instances;
  auto first = instances.claim(root.path() / "data", answering(CopyAnswer::kDesktop, &heard));
  ASSERT_TRUE(first);
  EXPECT_FALSE(instances.claim(root.path() / "data", answering(CopyAnswer::kDesktop, &heard)));
  // Windows compares paths without letter case.
  EXPECT_FALSE(instances.claim(root.path() / "DATA", answering(CopyAnswer::kDesktop, &heard)));
  EXPECT_TRUE(instances.claim(root.path() / "other", answering(CopyAnswer::kServe, &heard)));
  first.reset();
  EXPECT_TRUE(instances.claim(root.path() / "data", answering(CopyAnswer::kDesktop, &heard)));
}

TEST(WindowsSingleInstance, ALaterLaunchHearsWhatTheHolderIs) {
  TestFolder root;
  WindowsSingleInstance instances;
  EXPECT_EQ(instances.ask(root.path(), InstanceMode::kDesktop, 200ms).answer, std::nullopt);
  for (CopyAnswer answer : {CopyAnswer::kDesktop, CopyAnswer::kServe, CopyAnswer::kQuitting}) {
    std::atomic<int> heard = 0;
    auto claim = instances.claim(root.path(), answering(answer, &heard));
    ASSERT_TRUE(claim);
    RunningCopy copy = instances.ask(root.path(), InstanceMode::kServe, 5s);
    EXPECT_EQ(copy.answer, answer);
    EXPECT_EQ(copy.pid, GetCurrentProcessId());
    EXPECT_EQ(heard, 1);
  }
}

}  // namespace
}  // namespace hm

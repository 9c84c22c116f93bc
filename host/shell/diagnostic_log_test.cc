#include "shell/diagnostic_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "core/command_rows.h"
#include "core/testing/test_folder.h"
#include "platform/fake/fake_platform.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

class DiagnosticLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    root_ = folder_.path();
    fake_.paths.roaming = root_ / "roaming";
    fake_.clock.set_now_ms(1'700'000'000'000);
  }
  fs::path log_file() const { return root_ / "roaming" / "cn.hemiao.hmdesktop" / "debug.log"; }
  std::string log_text() const {
    std::ifstream in(log_file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testing::TestFolder folder_{"hm-log-"};
  fs::path root_;
  fake::FakePlatform fake_;
};

TEST_F(DiagnosticLogTest, AppendsTimedLines) {
  log_message(fake_.paths, fake_.clock, "pet shown (native)");
  EXPECT_EQ(log_text(), "[1700000000000] pet shown (native)\n");

  fake_.clock.advance_ms(5);
  log_message(fake_.paths, fake_.clock, "two\nlines");
  fake_.clock.set_now_ms(0);
  log_message(fake_.paths, fake_.clock, "");
  EXPECT_EQ(log_text(),
            "[1700000000000] pet shown (native)\n"
            "[1700000000005] two\nlines\n"
            "[0] \n");
}

TEST_F(DiagnosticLogTest, HmLogPrefixesTheUiText) {
  CommandTable table;
  add_command_rows(table);
  install_log_command(table, fake_.paths, fake_.clock);
  struct Case {
    const char* msg;
    const char* line;
  };
  const Case cases[] = {
      {"", "[1700000000000] [js] \n"},
      {"卡片已打开", "[1700000000000] [js] 卡片已打开\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    fs::remove(log_file());
    auto result = table.dispatch("hm_log", {{"msg", c.msg}});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), Json(nullptr));
    EXPECT_EQ(log_text(), c.line);
  }
}

TEST_F(DiagnosticLogTest, DeletedLogStartsAgainAndMissingFolderIsSilent) {
  log_message(fake_.paths, fake_.clock, "card opened");
  fs::remove(log_file());
  log_message(fake_.paths, fake_.clock, "pet opened");
  EXPECT_EQ(log_text(), "[1700000000000] pet opened\n");

  fake::FakeSystemPaths nowhere;
  EXPECT_NO_THROW(log_message(nowhere, fake_.clock, "lost"));
  fake::FakeSystemPaths blocked;
  std::ofstream(root_ / "file") << "x";
  blocked.roaming = root_ / "file";
  EXPECT_NO_THROW(log_message(blocked, fake_.clock, "lost"));
}

TEST_F(DiagnosticLogTest, ConcurrentCallsLoseNoLine) {
  constexpr int kThreads = 8;
  constexpr int kLines = 100;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t] {
        for (int i = 0; i < kLines; ++i) {
          log_message(fake_.paths, fake_.clock,
                      "thread " + std::to_string(t) + " line " + std::to_string(i));
        }
      });
    }
  }
  std::istringstream lines(log_text());
  std::set<std::string> seen;
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("[1700000000000] thread ", 0), 0u) << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace hm

#include "platform/win32/process_launcher_win.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(CommandLineOf, QuotesSoTheProgramGetsEachArgumentUnchanged) {
  struct Case {
    std::vector<std::string> argv;
    std::wstring line;
  };
  const Case cases[] = {
      {{"reg", "add", "/f"}, L"reg add /f"},
      {{"reg", "HKCU\\Control Panel\\Desktop"}, L"reg \"HKCU\\Control Panel\\Desktop\""},
      {{"a", ""}, L"a \"\""},
      {{"a", "say \"hi\""}, L"a \"say \\\"hi\\\"\""},
      {{"a", "C:\\dir with space\\"}, L"a \"C:\\dir with space\\\\\""},
      {{"a", "C:\\no\\space\\"}, L"a C:\\no\\space\\"},
      {{"a", "back\\\\\"quote"}, L"a \"back\\\\\\\\\\\"quote\""},
      {{"explorer", "C:\\Users\\张三\\导出"}, L"explorer C:\\Users\\张三\\导出"},
      {{"a", "tab\there"}, L"a \"tab\there\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    EXPECT_EQ(command_line_of(c.argv), c.line);
  }
}

TEST(WindowsProcessLauncher, RunsAProgramToItsEndAndReadsItsOutput) {
  WindowsProcessLauncher launcher;
  auto echoed = launcher.run({"cmd", "/c", "echo", "hello"}, std::chrono::seconds(20));
  ASSERT_TRUE(echoed.has_value());
  EXPECT_EQ(echoed->exit_code, 0);
  EXPECT_EQ(echoed->output.substr(0, 5), "hello");

  auto failed = launcher.run({"cmd", "/c", "exit", "3"}, std::chrono::seconds(20));
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->exit_code, 3);

  EXPECT_FALSE(launcher.run({"no-such-program-anywhere"}, std::chrono::seconds(5)).has_value());
  EXPECT_FALSE(launcher.run({}, std::chrono::seconds(5)).has_value());
  EXPECT_FALSE(launcher.launch_detached({"no-such-program-anywhere"}));
  EXPECT_TRUE(launcher.launch_detached({"cmd", "/c", "exit", "0"}));
}

}  // namespace
}  // namespace hm

#include "shell/bridge_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fake/fake_platform.h"
#ifndef _WIN32
#include "platform/linux/autostart_xdg.h"
#endif

namespace hm {
namespace {

namespace fs = std::filesystem;

TEST(BridgeOps, OpenDefaultTakesOnlyLinkSchemesAndExistingAbsolutePaths) {
  const fs::path existing = fs::temp_directory_path();
  struct Case {
    std::string target;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.com/a?b=1", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+8610123456", true},
      {existing.string(), true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"smb://server/share", false},
      {"relative/folder", false},
      {"-h", false},
      {"/no/such/folder/anywhere", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    fake::FakePlatform fake;
    fake::FakeAutostart autostart;
    BridgeOps bridge(autostart, fake.launcher);
    auto result = bridge.call("open_default", {{"target", c.target}});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), c.opened);
    if (c.opened) {
      ASSERT_EQ(fake.launcher.calls().size(), 1u);
      EXPECT_EQ(fake.launcher.calls()[0], (std::vector<std::string>{kDefaultOpener, c.target}));
    } else {
      EXPECT_TRUE(fake.launcher.calls().empty());
    }
  }
}

TEST(BridgeOps, AutostartSwitchAndBadArguments) {
  fake::FakePlatform fake;
  fake::FakeAutostart autostart;
  BridgeOps bridge(autostart, fake.launcher);
  EXPECT_EQ(bridge.call("autostart_get", Json::object()).value(), false);
  ASSERT_TRUE(bridge.call("autostart_set", {{"on", true}}).ok());
  EXPECT_EQ(bridge.call("autostart_get", Json::object()).value(), true);
  EXPECT_FALSE(bridge.call("autostart_set", {{"on", "yes"}}).ok());
  EXPECT_FALSE(bridge.call("open_default", Json::object()).ok());
  EXPECT_FALSE(bridge.call("no_such_operation", Json::object()).ok());
}

#ifndef _WIN32
// Linux only: the XDG autostart entry.
TEST(XdgAutostart, WritesAndRemovesTheEntry) {
  fake::FakeSystemPaths paths;
  const fs::path root = fs::temp_directory_path() / ("hm-autostart-" + std::to_string(getpid()));
  fs::remove_all(root);
  paths.roaming = root;
  paths.executable = "/opt/禾苗 app/hm\"desk$top";
  XdgAutostart autostart(paths);
  EXPECT_FALSE(autostart.is_enabled());
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_TRUE(autostart.is_enabled());
  std::ifstream in(root / "autostart" / "cn.hemiao.hmdesktop.desktop");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=\"/opt/禾苗 app/hm\\\\\"desk\\\\$top\" --autostart\n"),
            std::string::npos)
      << text;
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(autostart.is_enabled());
  fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace hm

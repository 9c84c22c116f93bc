#include "net/net_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "core/build_info.h"
#include "core/command_rows.h"
#include "core/testing/test_folder.h"
#include "net/loopback_test_server.h"
#include "net/update_client.h"
#include "platform/fake/fake_platform.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using net::testing::LoopbackServer;

// The command table with the network handlers, over a fake platform and a loopback service.
class NetCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = folder_.path();
    fake_.paths.temp = temp_;
    fake_.paths.executable = temp_ / "app" / "hmdesktop";
    config_.service_base = normalize_service_base(server_.url("/index.php/"));
    add_command_rows(table_);
    install_net_commands(table_, fake_.platform, events_, config_, [this] {
      std::lock_guard lock(mutex_);
      exited_ = true;
      exited_changed_.notify_all();
    });
    events_.subscribe([this](const std::string& name, const Json& payload) {
      std::lock_guard lock(mutex_);
      events_seen_.emplace_back(name, payload);
    });
  }
  LoopbackServer server_{[this](httplib::Server& s) {
    s.Get("/index.php/admin/license.api/ver", [this](const auto& req, auto& res) {
      {
        std::lock_guard lock(mutex_);
        platforms_asked_.push_back(req.get_param_value("platform"));
      }
      res.set_content(R"({"code":1,"data":{"version":"99.0","url":"files/a.exe","channel":")" +
                          req.get_param_value("channel") + R"("}})",
                      "application/json");
    });
    s.Get("/files/a.exe", [this](const auto&, auto& res) {
      {
        std::lock_guard lock(mutex_);
        ++downloads_;
      }
      res.set_content("installer", "application/octet-stream");
    });
    s.Post("/cloud", [](const auto& req, auto& res) {
      res.status = 401;
      res.set_content(R"({"token":")" + req.get_header_value("X-Token") + R"("})",
                      "application/json");
    });
  }};
  // A folder of its own: the same suite may run in another build tree at the same time.
  hm::testing::TestFolder folder_{"hm-net-commands-"};
  fs::path temp_;
  fake::FakePlatform fake_;
  EventBus events_;
  HostConfig config_;
  CommandTable table_;
  std::mutex mutex_;
  std::condition_variable exited_changed_;
  bool exited_ = false;
  std::vector<std::pair<std::string, Json>> events_seen_;
  std::vector<std::string> platforms_asked_;  // the manifest requests' platform
  int downloads_ = 0;
};

// The platform whose installers this build can put in place: the Windows build's at the
// service the program was written for, and the Linux program's own.
#ifdef _WIN32
constexpr const char* kBuildPlatform = "windows";
#else
constexpr const char* kBuildPlatform = "linux";
#endif

TEST_F(NetCommands, ChecksDownloadsAndInstallsAnUpdate) {
  auto current = table_.dispatch("update_current", Json::object());
  ASSERT_TRUE(current.ok()) << current.error();
  EXPECT_EQ(current.value(), kVersion);
  auto built = table_.dispatch("build_info", Json::object());
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(built.value(), (Json{{"version", build_info().version},
                                 {"date", build_info().date},
                                 {"commit", build_info().commit}}));

  auto check = table_.dispatch("update_check", Json{{"channel", "free"}});
  ASSERT_TRUE(check.ok()) << check.error();
  EXPECT_EQ(check.value(), (Json{{"has", true},
                                 {"version", "99.0"},
                                 {"current", kVersion},
                                 {"notes", ""},
                                 {"url", server_.url("/files/a.exe")},
                                 {"sha256", ""},
                                 {"size", 0},
                                 {"force", false},
                                 {"channel", "free"},
                                 {"signature", ""},
                                 {"managed", false}}));
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(platforms_asked_, std::vector<std::string>{kBuildPlatform});
  }

  auto actual = net::file_sha256([&] {
    std::ofstream(temp_ / "reference") << "installer";
    return temp_ / "reference";
  }());
  ASSERT_TRUE(actual.ok());
  auto download = table_.dispatch(
      "update_download",
      Json{{"url", check.value()["url"]}, {"sha256", actual.value()}, {"version", "99.0"}});
  ASSERT_TRUE(download.ok()) << download.error();
  const fs::path installer = temp_ / net::kStagingFolder / "hemiao-99.0.exe";
  EXPECT_EQ(download.value(), installer.string());
  {
    std::lock_guard lock(mutex_);
    ASSERT_FALSE(events_seen_.empty());
    EXPECT_EQ(events_seen_.back(),
              (std::pair<std::string, Json>{"update-progress",
                                            {{"done", 9}, {"total", 9}, {"finished", true}}}));
  }

  auto install = table_.dispatch("update_install", Json{{"path", download.value()}});
  ASSERT_TRUE(install.ok()) << install.error();
  EXPECT_TRUE(install.value().is_null());
  const auto installer_script = net::native_installer();
  const fs::path script = temp_ / net::kStagingFolder / installer_script.file_name;
  EXPECT_EQ(fake_.launcher.calls(),
            (std::vector<std::vector<std::string>>{installer_script.command(script)}));
  EXPECT_TRUE(fs::exists(script));
  std::unique_lock lock(mutex_);
  EXPECT_TRUE(exited_changed_.wait_for(lock, std::chrono::seconds(10), [this] { return exited_; }));
}

TEST_F(NetCommands, FailedInstallNeverEndsTheProcess) {
  auto install = table_.dispatch("update_install", Json{{"path", (temp_ / "nothing").string()}});
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error(), "新版本文件不存在，请重新下载");
  EXPECT_TRUE(fake_.launcher.calls().empty());
  std::unique_lock lock(mutex_);
  EXPECT_FALSE(
      exited_changed_.wait_for(lock, std::chrono::milliseconds(800), [this] { return exited_; }));
}

TEST_F(NetCommands, ACopyInAFolderTheUserCannotWriteTellsTheVersionButNeverInstalls) {
  fake_.paths.read_only.insert(temp_ / "app");
  auto check = table_.dispatch("update_check", Json::object());
  ASSERT_TRUE(check.ok()) << check.error();
  EXPECT_TRUE(check.value()["has"].get<bool>());
  EXPECT_EQ(check.value()["version"], "99.0");
  EXPECT_TRUE(check.value()["managed"].get<bool>());

  auto download =
      table_.dispatch("update_download",
                      Json{{"url", check.value()["url"]}, {"sha256", "00"}, {"version", "99.0"}});
  ASSERT_FALSE(download.ok());
  EXPECT_EQ(download.error(), net::kSystemManagedText);
  EXPECT_FALSE(fs::exists(temp_ / net::kStagingFolder / "hemiao-99.0.exe"));

  // Not even an installer already in the staging folder is run.
  fs::create_directories(temp_ / net::kStagingFolder);
  std::ofstream(temp_ / net::kStagingFolder / "hemiao-99.0.exe") << "installer";
  auto install = table_.dispatch(
      "update_install", Json{{"path", (temp_ / net::kStagingFolder / "hemiao-99.0.exe").string()}});
  ASSERT_FALSE(install.ok());
  EXPECT_EQ(install.error(), net::kSystemManagedText);
  EXPECT_TRUE(fake_.launcher.calls().empty());
  std::unique_lock lock(mutex_);
  EXPECT_EQ(downloads_, 0);
  EXPECT_FALSE(
      exited_changed_.wait_for(lock, std::chrono::milliseconds(800), [this] { return exited_; }));
}

TEST_F(NetCommands, RelaysARequest) {
  auto answer = table_.dispatch(
      "net_request",
      Json{{"url", server_.url("/cloud")}, {"method", "post"}, {"body", "{}"}, {"token", "k1"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), (Json{{"status", 401}, {"body", {{"token", "k1"}}}}));

  auto refused = table_.dispatch(
      "net_request",
      Json{
          {"url", "file:///etc/passwd"}, {"method", "GET"}, {"body", nullptr}, {"token", nullptr}});
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("网络连接失败：")) << refused.error();
}

}  // namespace
}  // namespace hm

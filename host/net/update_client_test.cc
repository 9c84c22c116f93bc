#include "net/update_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "core/config.h"
#include "core/testing/test_folder.h"
#include "net/http_client.h"
#include "net/loopback_test_server.h"
#include "platform/fake/fake_platform.h"

namespace hm::net {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

TEST(UpdateCheck, ChannelIsFreeOrPaid) {
  struct Case {
    std::optional<std::string> requested;
    const char* sent;
  };
  const Case cases[] = {
      {std::nullopt, "paid"}, {"free", "free"}, {"paid", "paid"},
      {"FREE", "paid"},       {"", "paid"},     {"beta", "paid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested.value_or("(none)"));
    EXPECT_EQ(update_channel(c.requested), c.sent);
  }
}

TEST(UpdateCheck, InstallerUrlIsJoinedToTheBase) {
  const std::string base = normalize_service_base("http://u.example/api/index.php/");
  struct Case {
    const char* url;
    const char* resolved;
  };
  const Case cases[] = {
      {"/files/a.exe", "http://u.example/api/files/a.exe"},
      {"files/a.exe", "http://u.example/api/files/a.exe"},
      {"", "http://u.example/api/"},
      {"https://cdn.example/a.exe", "https://cdn.example/a.exe"},
      {"http://cdn.example/a.exe", "http://cdn.example/a.exe"},
      {"HTTPS://cdn.example/a.exe", "http://u.example/api/HTTPS://cdn.example/a.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(resolve_installer_url(base, c.url), c.resolved);
  }
}

TEST(UpdateCheck, ReadsTheManifestReply) {
  const std::string base = "http://b";
  const Json no_update = Json::parse(R"({"has":false,"version":"","current":"1.4.9","notes":"",
      "url":"","sha256":"","size":0,"force":false,"channel":"paid","signature":""})");
  struct Case {
    const char* name;
    const char* body;
    std::optional<Json> result;  // else the failure below
    const char* failure;         // exact text, or a prefix ending in "："
  };
  const Case cases[] = {
      {"newer version", R"({"code":1,"data":{"version":"1.5.0","notes":"修复","url":"/f/a.exe",
          "sha256":"ab","size":42,"channel":"free"}})",
       Json::parse(R"({"has":true,"version":"1.5.0","current":"1.4.9","notes":"修复",
          "url":"http://b/f/a.exe","sha256":"ab","size":42,"force":false,"channel":"free","signature":""})"),
       ""},
      {"force 1 with an older version", R"({"code":1,"data":{"version":"1.4.0","force":1}})",
       Json::parse(R"({"has":false,"version":"1.4.0","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"","size":0,"force":true,"channel":"paid","signature":""})"),
       ""},
      {"min_version above the running one",
       R"({"code":1,"data":{"version":"1.5","min_version":"1.5"}})",
       Json::parse(R"({"has":true,"version":"1.5","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"","size":0,"force":true,"channel":"paid","signature":""})"),
       ""},
      {"min_version at the running one",
       R"({"code":1,"data":{"version":"1.5","min_version":"1.4.9"}})",
       Json::parse(R"({"has":true,"version":"1.5","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"","size":0,"force":false,"channel":"paid","signature":""})"),
       ""},
      {"wrongly typed fields take defaults",
       R"({"code":1,"data":{"version":"2","force":"1","notes":3,"url":7,"sha256":null,
          "size":-5,"channel":9,"min_version":2}})",
       Json::parse(R"({"has":true,"version":"2","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"","size":0,"force":false,"channel":"paid","signature":""})"),
       ""},
      {"force 1.0 is not 1", R"({"code":1,"data":{"version":"1.0","force":1.0,"size":3.0}})",
       Json::parse(R"({"has":false,"version":"1.0","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"","size":0,"force":false,"channel":"paid","signature":""})"),
       ""},
      {"a signature is passed on as it stands",
       R"({"code":1,"data":{"version":"1.5","sha256":"ab","signature":" AB12 "}})",
       Json::parse(R"({"has":true,"version":"1.5","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"ab","size":0,"force":false,"channel":"paid",
          "signature":" AB12 "})"),
       ""},
      {"a signature that is no text", R"({"code":1,"data":{"version":"1.5","signature":7}})",
       Json::parse(R"({"has":true,"version":"1.5","current":"1.4.9","notes":"",
          "url":"http://b/","sha256":"","size":0,"force":false,"channel":"paid",
          "signature":""})"),
       ""},
      {"no version", R"({"code":1,"data":{"notes":"x","force":1,"url":"/a","signature":"ab"}})",
       no_update, ""},
      {"empty version", R"({"code":1,"data":{"version":""}})", no_update, ""},
      {"data not an object", R"({"code":1,"data":[1]})", no_update, ""},
      {"code 1.0", R"({"code":1.0,"msg":"停用","data":{"version":"9"}})", std::nullopt, "停用"},
      {"code as text", R"({"code":"1","data":{"version":"9"}})", std::nullopt, "更新接口返回异常"},
      {"code 0 with msg", R"({"code":0,"msg":"授权已过期"})", std::nullopt, "授权已过期"},
      {"msg not text", R"({"code":0,"msg":5})", std::nullopt, "更新接口返回异常"},
      {"msg empty", R"({"code":"1","msg":""})", std::nullopt, "更新接口返回异常"},
      {"not an object", R"([1,2])", std::nullopt, "更新接口返回异常"},
      {"not JSON", "<html>502</html>", std::nullopt, "服务器返回格式异常："},
      {"empty body", "", std::nullopt, "服务器返回格式异常："},
      {"number out of range", R"({"code":1,"data":{"size":1e400}})", std::nullopt,
       "服务器返回格式异常："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_manifest_reply(c.body, "1.4.9", "paid", base);
    if (c.result) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value(), *c.result);
    } else {
      ASSERT_FALSE(result.ok());
      std::string_view expected = c.failure;
      if (expected.ends_with("：")) {
        EXPECT_TRUE(result.error().starts_with(expected)) << result.error();
        EXPECT_GT(result.error().size(), expected.size());
      } else {
        EXPECT_EQ(result.error(), expected);
      }
    }
  }
}

TEST(UpdateCheck, AsksTheServiceAtItsExactAddress) {
  std::mutex mutex;
  std::vector<std::string> targets;
  std::vector<std::string> agents;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/svc/index.php/admin/license.api/ver", [&](const auto& req, auto& res) {
      std::lock_guard lock(mutex);
      targets.push_back(req.target);
      agents.push_back(req.get_header_value("User-Agent"));
      res.set_content(R"({"code":1,"data":{"version":"9.0.0"}})", "application/json");
    });
  });
  const std::string base = normalize_service_base(" " + server.url("/svc/index.php/") + " ");
  for (auto platform : {"windows", "linux"}) {
    for (auto channel : {std::optional<std::string>{}, std::optional<std::string>{"free"}}) {
      auto result = check_for_update(base, channel, "1.0.0", platform);
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_TRUE(result.value()["has"].get<bool>());
      EXPECT_EQ(result.value()["channel"], channel.value_or("paid"));
    }
  }
  EXPECT_EQ(targets, (std::vector<std::string>{
                         "/svc/index.php/admin/license.api/ver?platform=windows&channel=paid",
                         "/svc/index.php/admin/license.api/ver?platform=windows&channel=free",
                         "/svc/index.php/admin/license.api/ver?platform=linux&channel=paid",
                         "/svc/index.php/admin/license.api/ver?platform=linux&channel=free"}));
  EXPECT_EQ(agents, std::vector<std::string>(4, kUpdaterAgent));
}

TEST(UpdateCheck, TransportTroubleIsReported) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get(".*", [](const auto&, auto& res) {
      res.status = 500;
      res.set_content(R"({"code":1,"data":{"version":"9"}})", "application/json");
    });
  });
  testing::RawServer silent;
  struct Case {
    const char* name;
    std::string base;
    const char* prefix;
  };
  const Case cases[] = {
      {"status 500", server.url(""), "连不上更新服务器："},
      {"nothing listening", "http://127.0.0.1:1", "连不上更新服务器："},
      {"no answer in time", silent.url(""), "连不上更新服务器："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result =
        check_for_update(c.base, std::nullopt, "1.0.0", "linux", std::chrono::milliseconds(300));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with(c.prefix)) << result.error();
    EXPECT_GT(result.error().size(), std::string_view(c.prefix).size());
  }
}

// A clock whose monotonic time moves on by `step` at every reading.
class TickingClock final : public Clock {
 public:
  explicit TickingClock(std::chrono::milliseconds step) : step_(step) {}
  std::int64_t now_ms() const override { return 0; }
  std::chrono::steady_clock::time_point monotonic() const override {
    std::lock_guard lock(mutex_);
    now_ += step_;
    return std::chrono::steady_clock::time_point(now_);
  }
  LocalTime local(std::int64_t) const override { return {}; }
  std::chrono::milliseconds last() const {
    std::lock_guard lock(mutex_);
    return now_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::chrono::milliseconds now_{0};
  std::chrono::milliseconds step_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UpdateDownload : public ::testing::Test {
 protected:
  static constexpr std::size_t kSize = 1'000'003;  // not a multiple of the block size

  void SetUp() override {
    temp_ = folder_.path();
    std::mt19937 random(7);
    payload_.resize(kSize);
    for (char& c : payload_) c = static_cast<char>(random());
    // The SHA-256 of the payload, computed by the same routine the download uses on a copy.
    std::ofstream(temp_ / "reference", std::ios::binary) << payload_;
    digest_ = file_sha256(temp_ / "reference").value();
  }
  Result<fs::path> download(const std::string& url, const std::string& sha256,
                            const std::string& version = "1.2.0") {
    events_.clear();
    return download_update({url, sha256, version}, temp_, clock_,
                           [this](const Json& payload) { events_.push_back(payload); });
  }

  fs::path staged(const std::string& name) const { return temp_ / kStagingFolder / name; }

  void routes(httplib::Server& s) {
    s.Get("/sized", [this](const auto&, auto& res) {
      res.set_content(payload_, "application/octet-stream");
    });
    s.Get("/chunked", [this](const auto&, auto& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            std::size_t n = std::min<std::size_t>(10000, kSize - offset);
            sink.write(payload_.data() + offset, n);
            if (offset + n == kSize) sink.done();
            return true;
          });
    });
    s.Get("/cut", [this](const auto&, auto& res) {
      res.set_content_provider(kSize, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset >= kSize / 2) return false;
                                 sink.write(payload_.data() + offset, kSize / 2);
                                 return true;
                               });
    });
    s.Get("/missing", [](const auto&, auto& res) { res.status = 404; });
  }

  // A folder of its own: the same suite may run in another build tree at the same time.
  hm::testing::TestFolder folder_{"hm-net-download-"};
  fs::path temp_;
  std::string payload_;
  std::string digest_;
  TickingClock clock_{std::chrono::milliseconds(50)};
  std::vector<Json> events_;
};

TEST_F(UpdateDownload, ChunkedBodyGivesTotalZeroThenTheByteCount) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  auto path = download(server.url("/chunked"), digest_);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path.value(), staged("hemiao-1.2.0.exe"));
  EXPECT_EQ(read_file(path.value()), payload_);
  ASSERT_GE(events_.size(), 2u);
  for (std::size_t i = 0; i + 1 < events_.size(); ++i) {
    EXPECT_EQ(events_[i]["total"], 0);
    EXPECT_FALSE(events_[i].contains("finished"));
  }
  EXPECT_EQ(events_.back(), (Json{{"done", kSize}, {"total", kSize}, {"finished", true}}));
}

TEST_F(UpdateDownload, SizedBodyReportsItsContentLength) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  auto path = download(server.url("/sized"), digest_);
  ASSERT_TRUE(path.ok()) << path.error();
  ASSERT_GE(events_.size(), 2u);
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i + 1 < events_.size(); ++i) {
    EXPECT_EQ(events_[i]["total"], kSize);
    EXPECT_GT(events_[i]["done"].get<std::uint64_t>(), previous);
    // Sent after whole blocks; only the last block may be shorter.
    std::uint64_t done = events_[i]["done"].get<std::uint64_t>();
    EXPECT_TRUE(done % kBodyBlockSize == 0 || done == kSize) << done;
    previous = events_[i]["done"].get<std::uint64_t>();
  }
  EXPECT_EQ(events_.back(), (Json{{"done", kSize}, {"total", kSize}, {"finished", true}}));
}

TEST_F(UpdateDownload, ProgressComesAtMostEvery180Ms) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  std::vector<std::chrono::milliseconds> times;
  auto path = download_update({server.url("/sized"), digest_, "1"}, temp_, clock_,
                              [&](const Json& payload) {
                                if (!payload.contains("finished")) times.push_back(clock_.last());
                              });
  ASSERT_TRUE(path.ok()) << path.error();
  // 16 blocks at 50 ms a reading: an event on every fourth block.
  ASSERT_GE(times.size(), 3u);
  std::chrono::milliseconds previous{50};  // the reading when the copy started
  for (auto time : times) {
    EXPECT_GE(time - previous, kProgressInterval);
    previous = time;
  }
}

TEST_F(UpdateDownload, DigestIsCheckedAndAMismatchDeletesTheFile) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  std::string upper = digest_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string wrong(64, 'a');
  const std::string mismatch_prefix = "安装包校验失败（下载损坏或被篡改），请重试。期望 ";
  struct Case {
    const char* name;
    std::string sha256;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"lower case", digest_, std::nullopt},
      {"upper case with spaces", "  " + upper + " \n", std::nullopt},
      {"wrong digest", wrong,
       mismatch_prefix + "aaaaaaaaaaaa… 实际 " + digest_.substr(0, 12) + "…"},
      {"empty digest", "", mismatch_prefix + "… 实际 " + digest_.substr(0, 12) + "…"},
      {"blank digest", "   ", mismatch_prefix + "… 实际 " + digest_.substr(0, 12) + "…"},
      {"short digest", "ABC", mismatch_prefix + "abc… 实际 " + digest_.substr(0, 12) + "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = download(server.url("/sized"), c.sha256);
    if (!c.failure) {
      ASSERT_TRUE(path.ok()) << path.error();
      EXPECT_EQ(read_file(path.value()), payload_);
    } else {
      ASSERT_FALSE(path.ok());
      EXPECT_EQ(path.error(), *c.failure);
      EXPECT_FALSE(fs::exists(staged("hemiao-1.2.0.exe")));
    }
  }
}

TEST_F(UpdateDownload, VersionIsSanitisedIntoTheStagingFolder) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  struct Case {
    const char* version;
    const char* file;
  };
  const Case cases[] = {
      {"../1.0", "hemiao-..1.0.exe"},
      {"..\\..\\x", "hemiao-....x.exe"},
      {"2.0.0-rc1", "hemiao-2.0.0-rc1.exe"},
      {"/", "hemiao-latest.exe"},
      {"", "hemiao-latest.exe"},
      {"版本 3", "hemiao-3.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    auto path = download(server.url("/sized"), digest_, c.version);
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(path.value(), staged(c.file));
    EXPECT_TRUE(fs::exists(staged(c.file)));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_), fs::directory_iterator()), 2)
      << "only the reference file and the staging folder";
}

TEST_F(UpdateDownload, FailuresNameTheirCause) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  struct Case {
    const char* name;
    std::string url;
    const char* failure;  // exact text, or a prefix ending in "："
    bool file_left;
  };
  const Case cases[] = {
      {"ftp address", "ftp://127.0.0.1/a.exe", "下载地址不合法", false},
      {"file address", "file:///etc/passwd", "下载地址不合法", false},
      {"upper-case scheme", "HTTP://127.0.0.1/a.exe", "下载地址不合法", false},
      {"status 404", server.url("/missing"), "下载失败：", false},
      {"nothing listening", "http://127.0.0.1:1/a.exe", "下载失败：", false},
      {"body cut short", server.url("/cut"), "下载中断：", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp_ / kStagingFolder);
    auto path = download(c.url, digest_);
    ASSERT_FALSE(path.ok());
    std::string_view expected = c.failure;
    if (expected.ends_with("：")) {
      EXPECT_TRUE(path.error().starts_with(expected)) << path.error();
      EXPECT_GT(path.error().size(), expected.size());
    } else {
      EXPECT_EQ(path.error(), expected);
    }
    EXPECT_EQ(fs::exists(staged("hemiao-1.2.0.exe")), c.file_left);
  }
}

TEST_F(UpdateDownload, UnwritableStagingFolderIsReported) {
  LoopbackServer server([this](httplib::Server& s) { routes(s); });
  // A file where the temporary folder should be: the staging folder cannot be made.
  const fs::path not_a_folder = temp_ / "plain-file";
  std::ofstream(not_a_folder) << "x";
  auto path = download_update({server.url("/sized"), digest_, "1"}, not_a_folder, clock_, nullptr);
  ASSERT_FALSE(path.ok());
  EXPECT_TRUE(path.error().starts_with("无法写入临时文件：")) << path.error();
}

TEST(UpdateInstall, WritesTheScriptAndStartsIt) {
  const hm::testing::TestFolder folder;
  const fs::path temp = folder.path() / "hm-net-install";
  fs::remove_all(temp);
  fs::create_directories(temp);
  fs::create_directories(temp / kStagingFolder);
  const fs::path installer = fs::canonical(temp / kStagingFolder) / "hemiao-2.0.0.exe";
  std::ofstream(installer) << "new";
  fake::FakePlatform fake;
  fake.paths.temp = temp;
  fake.paths.executable = "/opt/hm desk/it's/hmdesktop";

  auto started = start_update_install(installer, fake.platform, sh_installer());
  ASSERT_TRUE(started.ok()) << started.error();
  const fs::path script = temp / kStagingFolder / "apply-update.sh";
  EXPECT_EQ(fake.launcher.calls(),
            (std::vector<std::vector<std::string>>{{"sh", script.string()}}));
  InstallPaths expected{"/opt/hm desk/it's/hmdesktop", "/opt/hm desk/it's/hmdesktop.old",
                        installer};
  EXPECT_EQ(read_file(script), compose_sh_script(expected, script));

  EXPECT_TRUE(fake.launcher.launches().at(0).environment.empty());
  EXPECT_FALSE(fake.launcher.launches().at(0).keep_output);

  // An older script is replaced whole.
  auto again = start_update_install(installer, fake.platform, powershell_installer());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(read_file(temp / kStagingFolder / "apply-update.ps1"),
            compose_powershell_script(expected));

  // Serve mode's restart: its arguments go into the script, its token only to the script's
  // environment, and the script keeps the output.
  const Restart serve{
      {"--serve", "--port", "40123"}, {"HM_SERVE_TOKEN=" + std::string(64, 'a')}, true};
  auto served = start_update_install(installer, fake.platform, sh_installer(), serve);
  ASSERT_TRUE(served.ok()) << served.error();
  EXPECT_EQ(read_file(script), compose_sh_script(expected, script, serve));
  EXPECT_EQ(read_file(script).find(std::string(64, 'a')), std::string::npos);
  ASSERT_EQ(fake.launcher.launches().size(), 3u);
  EXPECT_EQ(fake.launcher.launches()[2].environment, serve.environment);
  EXPECT_TRUE(fake.launcher.launches()[2].keep_output);
  fs::remove_all(temp);
}

TEST(UpdateInstall, RefusesWhatItCannotDo) {
  const hm::testing::TestFolder folder;
  const fs::path temp = folder.path() / "hm-net-install-fail";
  fs::remove_all(temp);
  const fs::path staging = temp / kStagingFolder;
  fs::create_directories(staging / "hemiao-3.0.exe");
  const fs::path installer = staging / "hemiao-2.0.0.exe";
  std::ofstream(installer) << "new";
  std::ofstream(temp / "hemiao-4.0.exe") << "outside";
  std::ofstream(staging / "apply-update.sh") << "script";
  fs::create_directories(staging / "inner");
  std::ofstream(staging / "inner" / "hemiao-5.0.exe") << "deeper";
#ifndef _WIN32
  // Linux only: Windows programs seldom may make a symbolic link.
  fs::create_symlink(temp / "hemiao-4.0.exe", staging / "hemiao-6.0.exe");
#endif
  struct Case {
    const char* name;
    fs::path path;
    std::optional<fs::path> executable;
    bool launches;
    const char* failure;  // exact text, or a prefix ending in "："
  };
  const char* kNotFound = "新版本文件不存在，请重新下载";
  const Case cases[] = {
      {"no installer", staging / "hemiao-9.exe", "/opt/hm/hmdesktop", true, kNotFound},
      {"a folder", staging / "hemiao-3.0.exe", "/opt/hm/hmdesktop", true, kNotFound},
      {"the staging folder itself", staging, "/opt/hm/hmdesktop", true, kNotFound},
      {"a file outside the staging folder", temp / "hemiao-4.0.exe", "/opt/hm/hmdesktop", true,
       kNotFound},
      {"a way out of the folder", staging / ".." / "hemiao-4.0.exe", "/opt/hm/hmdesktop", true,
       kNotFound},
#ifndef _WIN32
      {"a link to a file outside", staging / "hemiao-6.0.exe", "/opt/hm/hmdesktop", true,
       kNotFound},
#endif
      {"a file below the staging folder", staging / "inner" / "hemiao-5.0.exe", "/opt/hm/hmdesktop",
       true, kNotFound},
      {"the installer script", staging / "apply-update.sh", "/opt/hm/hmdesktop", true, kNotFound},
      {"no executable path", installer, std::nullopt, true, "拿不到当前程序路径："},
      {"launch fails", installer, "/opt/hm/hmdesktop", false, "启动更新程序失败："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fake;
    fake.paths.temp = temp;
    fake.paths.executable = c.executable;
    fake.launcher.result = c.launches;
    auto started = start_update_install(c.path, fake.platform, sh_installer());
    ASSERT_FALSE(started.ok());
    std::string_view expected = c.failure;
    if (expected.ends_with("：")) {
      EXPECT_TRUE(started.error().starts_with(expected)) << started.error();
    } else {
      EXPECT_EQ(started.error(), expected);
      EXPECT_TRUE(fake.launcher.calls().empty());
      EXPECT_EQ(read_file(staging / "apply-update.sh"), "script");
    }
  }
  fs::remove_all(temp);
}

}  // namespace
}  // namespace hm::net

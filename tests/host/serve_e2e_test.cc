// End to end over serve mode: a fresh copy of the built executable, driven over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/testing/deep_json.h"
#include "host_process.h"
#include "net/update_client.h"

namespace hm::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class ServeMode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fresh_folder("hm-serve-e2e"));
    host_ = new ServedHost(HM_BINARY, *root_);
  }
  static void TearDownTestSuite() {
    delete host_;
    fs::remove_all(*root_);
    delete root_;
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", host_->port());
    c.set_read_timeout(20, 0);
    return c;
  }

  httplib::Headers with_token(httplib::Headers headers = {}) const {
    headers.emplace("X-HM-Token", host_->token());
    return headers;
  }

  // Calls a command with the token; answers the parsed envelope.
  Json command(const std::string& name, const Json& args) const {
    auto res =
        client().Post(("/api/cmd/" + name).c_str(), with_token(), args.dump(), "application/json");
    EXPECT_TRUE(res) << "no answer for " << name;
    if (!res) return Json();
    EXPECT_EQ(res->status, 200);
    return Json::parse(res->body);
  }

  static fs::path* root_;
  static ServedHost* host_;
};

fs::path* ServeMode::root_ = nullptr;
ServedHost* ServeMode::host_ = nullptr;

TEST_F(ServeMode, StateSaveThenLoadReachesTheDatabaseFile) {
  const std::string value = R"({"tasks":[],"note":"禾苗"})";
  Json saved = command("state_save", {{"key", "app_state"}, {"value", value}});
  ASSERT_EQ(saved, Json::parse(R"({"ok":true,"value":null})"));
  Json loaded = command("state_load", {{"key", "app_state"}});
  EXPECT_EQ(loaded["ok"], true);
  EXPECT_EQ(loaded["value"], value);
  EXPECT_EQ(command("state_load", {{"key", "never_saved"}})["value"], nullptr);

  // Read the row with SQLite itself, not through the host.
  const fs::path database = host_->app_dir() / "data" / "hemiao.db";
  ASSERT_TRUE(fs::exists(database));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, sqlite3_close);
  sqlite3_stmt* raw = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT v, updated_at FROM kv WHERE k = 'app_state'", -1, &raw,
                               nullptr),
            SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
  ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), value);
  EXPECT_GT(sqlite3_column_int64(raw, 1), 0);
}

TEST_F(ServeMode, CommandsNeedTheToken) {
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"no token", {}, 403},
      {"wrong token", {{"X-HM-Token", "0123"}}, 403},
      {"token with one digit changed",
       {{"X-HM-Token",
         std::string(host_->token()).replace(0, 1, host_->token()[0] == 'a' ? "b" : "a")}},
       403},
      {"right token", {{"X-HM-Token", host_->token()}}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client().Post("/api/cmd/data_dir", c.headers, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  auto events = client().Get("/api/events");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
}

TEST_F(ServeMode, ARefusedCallLeavesTheNextCallOnTheSameConnectionIntact) {
  // One kept-alive connection: refused calls (their bodies never read) and then a good one.
  httplib::Client c = client();
  c.set_keep_alive(true);
  const std::string body = R"({"key":"app_state","value":"x"})";
  for (const char* header : {"", "0123"}) {
    SCOPED_TRACE(std::string("token '") + header + "'");
    httplib::Headers headers;
    if (*header != '\0') headers.emplace("X-HM-Token", header);
    auto refused = c.Post("/api/cmd/state_save", headers, body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    auto answered = c.Post("/api/cmd/update_current", with_token(), "{}", "application/json");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    EXPECT_EQ(answered->body, R"({"ok":true,"value":"1.0.0"})");
  }
}

TEST_F(ServeMode, HostAndOriginHeadersAreChecked) {
  const std::string port = std::to_string(host_->port());
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"own host", {}, 200},
      {"localhost", {{"Host", "localhost:" + port}}, 200},
      {"rebinding name", {{"Host", "evil.example:" + port}}, 403},
      {"other port", {{"Host", "127.0.0.1:1"}}, 403},
      {"own origin", {{"Origin", "http://127.0.0.1:" + port}}, 200},
      {"localhost origin", {{"Origin", "http://localhost:" + port}}, 200},
      {"foreign origin", {{"Origin", "http://evil.example"}}, 403},
      {"opaque origin", {{"Origin", "null"}}, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client().Post("/api/cmd/data_dir", with_token(c.headers), "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
  // Two of either header, whichever comes first: refused, as they could be read either way.
  const httplib::Headers doubled[] = {
      {{"Host", "127.0.0.1:" + port}, {"Host", "evil.example"}},
      {{"Host", "evil.example"}, {"Host", "127.0.0.1:" + port}},
      {{"Origin", "http://127.0.0.1:" + port}, {"Origin", "http://evil.example"}},
      {{"Origin", "http://127.0.0.1:" + port}, {"Origin", "http://127.0.0.1:" + port}},
  };
  for (const auto& headers : doubled) {
    auto res = client().Post("/api/cmd/data_dir", with_token(headers), "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
  }
  // Static pages need no token but keep the Host rule.
  auto page = client().Get("/", {{"Host", "evil.example:" + port}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
}

TEST_F(ServeMode, BadArgumentsAndUnknownNamesFailBeforeAnyHandler) {
  Json wrong_type = command("usage_list", {{"since", "yesterday"}});
  EXPECT_EQ(wrong_type["ok"], false);
  EXPECT_NE(wrong_type["error"].get<std::string>().find("since"), std::string::npos);

  Json missing = command("state_save", {{"key", "app_state"}});
  EXPECT_EQ(missing["ok"], false);
  EXPECT_NE(missing["error"].get<std::string>().find("value"), std::string::npos);
  EXPECT_EQ(command("state_load", {{"key", "app_state"}, {"unused", 1}})["ok"], true);

  for (const char* name : {"no_such_command", "State_Load"}) {
    SCOPED_TRACE(name);
    Json unknown = command(name, {{"key", "app_state"}});
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_TRUE(unknown["error"].is_string());
  }

  auto not_object = client().Post("/api/cmd/data_dir", with_token(), "[1,2]", "application/json");
  ASSERT_TRUE(not_object);
  EXPECT_EQ(Json::parse(not_object->body)["ok"], false);
}

TEST_F(ServeMode, RefusesBodiesNestedTooDeepWhereverTheDeepValueIs) {
  const struct {
    const char* path;
    std::vector<std::string> keys;
  } routes[] = {
      {"/api/cmd/state_load", {"key", "value", "other"}},
      {"/api/cmd/state_save", {"key", "value", "other"}},
      {"/api/cmd/hm_log", {"msg", "level", "other"}},
      {"/api/bridge/open_default", {"target", "mode", "other"}},
  };
  for (const auto& route : routes) {
    for (const auto& c : deep_cases(route.keys)) {
      SCOPED_TRACE(std::string(route.path) + ": " + c.label);
      auto res = client().Post(route.path, with_token(), c.body, "application/json");
      ASSERT_TRUE(res) << "the host stopped answering";
      ASSERT_EQ(res->status, 200);
      const Json answer = Json::parse(res->body);
      if (c.refused) {
        EXPECT_EQ(answer, Json::parse(R"({"ok":false,"error":"请求嵌套太深（最多 256 层）"})"));
      } else {
        EXPECT_NE(answer.value("error", ""), "请求嵌套太深（最多 256 层）");
      }
    }
  }
  EXPECT_EQ(command("data_dir", Json::object())["ok"], true);
}

TEST_F(ServeMode, ServesTheEmbeddedPagesWithoutToken) {
  for (const char* path : {"/", "/index.html", "/splash.html"}) {
    SCOPED_TRACE(path);
    auto res = client().Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
  }
  // The site icon a browser asks for by itself.
  auto icon = client().Get("/favicon.ico");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(icon->body.find("<svg"), std::string::npos);
  auto missing = client().Get("/no/such/file.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // The addresses come inside the page, which no other origin can read; there is no script of
  // them that another page could include.
  for (const char* path : {"/", "/index.html"}) {
    SCOPED_TRACE(path);
    auto page = client().Get(path);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find(R"(<script type="application/json" id="hm-config">{"serviceBase":)"),
              std::string::npos)
        << "needs the built UI (make build)";
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  }
  auto script = client().Get("/hm-config.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 404);
}

TEST_F(ServeMode, RefusesBodiesOverSixtyFourMebibytes) {
  std::string body(64u * 1024u * 1024u + 1u, 'a');
  auto res = client().Post("/api/cmd/hm_log", with_token(), body, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
}

TEST_F(ServeMode, AcceptsABodyOfExactlySixtyFourMebibytes) {
  // A JSON object padded with an ignored key to the limit itself.
  const std::string head = R"({"pad":")";
  const std::string tail = R"("})";
  const std::size_t limit = 64u * 1024u * 1024u;
  std::string body = head + std::string(limit - head.size() - tail.size(), 'a') + tail;
  ASSERT_EQ(body.size(), limit);
  auto res = client().Post("/api/cmd/data_dir", with_token(), body, "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(Json::parse(res->body)["ok"], true);
}

// Serve mode has no desk windows: the commands answer as for windows that do not exist, and the
// shows and hides still switch the on/off file.
TEST_F(ServeMode, DeskCommandsAnswerAsForWindowsThatDoNotExist) {
  const fs::path folder = host_->config_home() / "cn.hemiao.hmdesktop";
  struct Case {
    const char* name;
    Json args;
    Json value;
    const char* settings;  // windows.cfg afterwards; null: not looked at
  };
  const Case cases[] = {
      {"hide_pet_window", Json::object(), nullptr, "pet=false\ncard=true\n"},
      {"hide_card_window", Json::object(), nullptr, "pet=false\ncard=false\n"},
      {"show_card_window", Json::object(), nullptr, "pet=false\ncard=true\n"},
      {"show_pet_window", Json::object(), nullptr, "pet=true\ncard=true\n"},
      {"drag_begin", {{"which", "pet"}}, false, nullptr},
      {"drag_begin", {{"which", "card"}}, false, nullptr},
      {"drag_end", Json::object(), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json answer = command(c.name, c.args);
    EXPECT_EQ(answer, (Json{{"ok", true}, {"value", c.value}}));
    if (c.settings == nullptr) continue;
    std::ifstream in(folder / "windows.cfg", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, c.settings);
  }
  std::ifstream log(folder / "debug.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("] pet hwnd not found\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] card hwnd not found\n"), std::string::npos) << text;
}

// Serve mode has no notification area of its own: the page then uses the browser's.
TEST_F(ServeMode, NotifyAnswersFalseAndChecksItsArguments) {
  EXPECT_EQ(command("notify", {{"title", "任务到点了"}, {"body", "「写周报」17:00 截止"}}),
            (Json{{"ok", true}, {"value", false}}));
  EXPECT_EQ(command("notify", {{"title", "专注结束"}}), (Json{{"ok", true}, {"value", false}}));
  Json no_title = command("notify", {{"body", "b"}});
  EXPECT_EQ(no_title["ok"], false);
  EXPECT_NE(no_title["error"].get<std::string>().find("title"), std::string::npos);
  Json bad_body = command("notify", {{"title", "t"}, {"body", 3}});
  EXPECT_EQ(bad_body["ok"], false);
  EXPECT_NE(bad_body["error"].get<std::string>().find("body"), std::string::npos);
}

TEST(ServeModeUsage, ListsAndClearsTheStoredSlices) {
  auto root = fresh_folder("hm-serve-usage");
  const fs::path folder = root / "config" / "cn.hemiao.hmdesktop";
  fs::create_directories(folder);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::int64_t start = (now - 3600000) / 300000 * 300000;
  Json slices = Json::array();
  for (int i = 0; i < 2; ++i) {
    Json slice;
    slice["id"] = "u" + std::to_string(i);
    slice["start"] = start + i * 300000;
    slice["end"] = start + i * 300000 + 290000;
    slice["app"] = "code";
    slice["title"] = "main.cc";
    slice["category"] = "coding";
    slices.push_back(slice);
  }
  {
    std::ofstream out(folder / "usage.json");
    out << slices.dump();
  }
  {
    ServedHost host(HM_BINARY, root);
    httplib::Client c("127.0.0.1", host.port());
    auto call = [&](const std::string& name, const Json& args) {
      auto res = c.Post(("/api/cmd/" + name).c_str(), {{"X-HM-Token", host.token()}}, args.dump(),
                        "application/json");
      EXPECT_TRUE(res);
      return res ? Json::parse(res->body) : Json();
    };
    EXPECT_EQ(call("usage_list", {{"since", now + 86400000}})["value"], "[]");
    Json all = Json::parse(call("usage_list", {{"since", 0}})["value"].get<std::string>());
    EXPECT_EQ(all.size(), 2u);

    // Clearing from the second slice's end keeps only the first, and saves at once.
    EXPECT_EQ(call("usage_clear", {{"since", start + 300000 + 290000}})["ok"], true);
    std::ifstream in(folder / "usage.json");
    Json file = Json::parse(in);
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["id"], "u0");
  }
  fs::remove_all(root);
}

TEST(ServeModeQuit, QuitAppEndsTheProcessWithCodeZero) {
  auto root = fresh_folder("hm-serve-quit");
  {
    ServedHost host(HM_BINARY, root);
    httplib::Client c("127.0.0.1", host.port());
    auto res =
        c.Post("/api/cmd/quit_app", {{"X-HM-Token", host.token()}}, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(Json::parse(res->body), Json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(host.wait_for_exit(5000), 0);
  }
  fs::remove_all(root);
}

// One copy per data folder: a second serve-mode start on it refuses with a line that says why.
TEST(ServeModeSingleCopy, ASecondStartOnTheSameDataFolderRefuses) {
  auto root = fresh_folder("hm-serve-second");
  {
    ServedHost host(HM_BINARY, root);
    auto [code, error] = host.run_again({"--serve", "--port", "0"}, 15000);
    EXPECT_EQ(code, 1);
    EXPECT_NE(error.find("服务模式不能再同时开一份"), std::string::npos) << error;
    EXPECT_NE(error.find("（进程 " + std::to_string(host.pid()) + "）"), std::string::npos)
        << error;
    // The first copy goes on.
    httplib::Client c("127.0.0.1", host.port());
    auto res =
        c.Post("/api/cmd/data_dir", {{"X-HM-Token", host.token()}}, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  fs::remove_all(root);
}

// A copy that was killed leaves its lock file behind; the next start takes the folder at once.
TEST(ServeModeSingleCopy, AKilledCopyNeverBlocksTheNextStart) {
  auto root = fresh_folder("hm-serve-killed");
  {
    ServedHost first(HM_BINARY, root);
    first.kill_now();
  }
  EXPECT_TRUE(fs::exists(root / "app" / "data" / ".hmdesktop.lock"));
  {
    ServedHost again(HM_BINARY, root);
    EXPECT_GT(again.port(), 0);
  }
  fs::remove_all(root);
}

// The id of a process that has ended.
pid_t ended_process() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Where a host started with TMPDIR=`temp` stages its updates: a private folder of the user's own.
fs::path staging_folder(const fs::path& temp) {
  return temp / ("cn.hemiao.hmdesktop-" + std::to_string(geteuid())) / "hm-update";
}

TEST(ServeModeStart, RemovesTheTemporaryFilesOfWritesCutShortInEarlierRuns) {
  auto root = fresh_folder("hm-serve-stale");
  const fs::path data = root / "app" / "data";
  const fs::path per_user = root / "config" / "cn.hemiao.hmdesktop";
  const fs::path staging = staging_folder(root / "tmp");
  const std::string dead = std::to_string(ended_process());
  const std::string running = std::to_string(getpid());
  const fs::path stale[] = {
      data / (".hm-tmp-" + dead + "-0"),
      data / "backups" / (".hm-tmp-" + dead + "-1"),
      per_user / (".hm-tmp-" + dead + "-2"),
      staging / (".hm-tmp-" + dead + "-3"),
  };
  const fs::path kept[] = {
      data / "backups" / (".hm-tmp-" + running + "-4"),  // a write of a process still running
      per_user / (".hm-tmp-" + running + "-5"),
      data / "backups" / "hemiao-20240101.db",
      data / "backups" / "notes.hm-tmp",
  };
  for (const auto& file : stale) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << std::string(100000, 'x');
  }
  for (const auto& file : kept) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "kept";
  }
  {
    ServedHost host(HM_BINARY, root, {"TMPDIR=" + (root / "tmp").string()});
    for (const auto& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  }
  fs::remove_all(root);
}

TEST(ServeModeUpdate, InstallsNothingButADownloadedFileAndKeepsRunning) {
  auto root = fresh_folder("hm-serve-install");
  const fs::path staging = staging_folder(root / "tmp");
  fs::create_directories(staging / "hemiao-2.0.exe");
  std::ofstream(root / "tmp" / "hemiao-3.0.exe") << "not downloaded";
  {
    ServedHost host(HM_BINARY, root, {"TMPDIR=" + (root / "tmp").string()});
    httplib::Client c("127.0.0.1", host.port());
    auto call = [&](const std::string& name, const Json& args) {
      auto res = c.Post(("/api/cmd/" + name).c_str(), {{"X-HM-Token", host.token()}}, args.dump(),
                        "application/json");
      EXPECT_TRUE(res);
      return res ? Json::parse(res->body) : Json();
    };
    for (const fs::path& path :
         {host.app_dir(), staging, staging / "hemiao-2.0.exe", root / "tmp" / "hemiao-3.0.exe"}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(call("update_install", {{"path", path.string()}}),
                Json::parse(R"({"ok":false,"error":"新版本文件不存在，请重新下载"})"));
    }
    EXPECT_EQ(host.wait_for_exit(1000), -1);
    EXPECT_EQ(call("data_dir", Json::object())["ok"], true);
    EXPECT_TRUE(fs::is_regular_file(host.app_dir() / "hmdesktop"));
    EXPECT_FALSE(fs::exists(staging / "apply-update.sh"));
  }
  fs::remove_all(root);
}

// The pid the running copy wrote into its data folder's lock file; 0 when there is none.
pid_t holder_of(const fs::path& data) {
  std::ifstream in(data / ".hmdesktop.lock");
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

// After an update the new program comes back in serve mode on the same port, with the same token
// (so the open page goes on), and prints its address line where the first one did.
TEST(ServeModeUpdate, TheNewProgramComesBackOnTheSamePortWithTheSameToken) {
  auto root = fresh_folder("hm-serve-restart");
  // The "new version" is this same executable, handed out by a loopback server.
  std::ifstream in(HM_BINARY, std::ios::binary);
  const std::string package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  httplib::Server files;
  files.Get("/hemiao-setup", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(package, "application/octet-stream");
  });
  const int files_port = files.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { files.listen_after_bind(); });
  auto digest = net::file_sha256(HM_BINARY);
  ASSERT_TRUE(digest.ok());
  {
    ServedHost host(HM_BINARY, root, {"TMPDIR=" + (root / "tmp").string()});
    httplib::Client c("127.0.0.1", host.port());
    c.set_read_timeout(30, 0);
    auto call = [&](const std::string& name, const Json& args) {
      auto res = c.Post(("/api/cmd/" + name).c_str(), {{"X-HM-Token", host.token()}}, args.dump(),
                        "application/json");
      return res && res->status == 200 ? Json::parse(res->body) : Json();
    };
    Json downloaded =
        call("update_download",
             {{"url", "http://127.0.0.1:" + std::to_string(files_port) + "/hemiao-setup"},
              {"sha256", digest.value()},
              {"version", "2.0.0"}});
    ASSERT_EQ(downloaded["ok"], true) << downloaded;
    EXPECT_EQ(call("update_install", {{"path", downloaded["value"]}}),
              Json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(host.wait_for_exit(5000), 0);

    // The installer waits two seconds and more before it starts the new program.
    auto line = host.read_line(20000);
    const pid_t again = holder_of(host.app_dir() / "data");
    EXPECT_EQ(line.value_or("(no line)"),
              "HM_URL=http://127.0.0.1:" + std::to_string(host.port()) + "/#hmt=" + host.token());
    EXPECT_NE(again, host.pid());
    EXPECT_EQ(call("update_current", Json::object()),
              Json::parse(R"({"ok":true,"value":"1.0.0"})"));
    EXPECT_EQ(call("quit_app", Json::object())["ok"], true);
    for (int i = 0; i < 100 && again > 0 && kill(again, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (again > 0 && kill(again, 0) == 0) {
      ADD_FAILURE() << "the restarted program did not quit";
      kill(again, SIGKILL);
    }
  }
  files.stop();
  serving.join();
  fs::remove_all(root);
}

}  // namespace
}  // namespace hm::testing

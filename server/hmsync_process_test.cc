// The built hmsync, started as a process and spoken to over loopback HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "server/reply.h"
#include "server/secrets.h"
#include "server/testing/child_process.h"
#include "server/testing/served_hmsync.h"
#include "server/testing/store_fixture.h"

namespace hm::sync {
namespace {

using hm::testing::read_file;
using hm::testing::write_file;
using testing::ChildProcess;
using testing::command;
using testing::StoreTest;
using namespace std::chrono_literals;

// hmsync on a free port, serving `store`.
class Served : public testing::ServedHmsync {
 public:
  explicit Served(const std::string& store) : ServedHmsync(HMSYNC_BINARY, store) {}
};

const std::string kApi = "/index.php/api/hm/";

Json body_of(const httplib::Result& r) { return r ? Json::parse(r->body, nullptr, false) : Json(); }

// Sends raw bytes on a new connection and reads whatever comes back until the server closes it.
std::string raw_exchange(int port, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "";
  }
  (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    reply.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return reply;
}

class HmsyncProcessTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The process opens the store itself; the fixture's connection pool is not needed.
    store_.reset();
  }
};

TEST_P(HmsyncProcessTest, SpeaksTheProtocolOverHttpAndSurvivesBadRequests) {
  Served served(spec_);
  EXPECT_EQ(served.url(), "http://127.0.0.1:" + std::to_string(served.port()));
  auto client = served.client();
  const std::string api = "/index.php/api/hm/";

  auto registered = client.Post(api + "register", R"({"phone":"13800000000","password":"secret1"})",
                                "application/json; charset=utf-8");
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->status, 200);
  EXPECT_EQ(registered->get_header_value("Content-Type"), "application/json; charset=utf-8");
  const std::string token = body_of(registered)["data"]["token"];

  struct Case {
    std::string name;
    httplib::Result result;
    int status;
    const char* msg;
  };
  const std::string oversized =
      R"({"type":"note","data":{"id":"n","content":")" + std::string(1u << 20, 'x') + R"("}})";
  httplib::Headers signed_in = {{"X-Token", token}};
  Case cases[] = {
      {"an oversized body", client.Post(api + "save", signed_in, oversized, "application/json"),
       413, "请求太大（最多 1 MiB）"},
      {"a body that is not JSON", client.Post(api + "save", signed_in, "{oops", "application/json"),
       400, "请求格式不对：正文不是 JSON"},
      {"an unknown action", client.Post(api + "purge", signed_in, "{}", "application/json"), 404,
       "未知的接口：purge"},
      {"an unknown path", client.Get("/index.php/api/other"), 404, "没有这个地址"},
      {"no token", client.Post(api + "pull", R"({"since":0})", "application/json"), 401,
       "请先登录"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.result);
    EXPECT_EQ(c.result->status, c.status);
    Json body = body_of(c.result);
    EXPECT_EQ(body["code"], c.status == 401 ? 401 : 0);
    EXPECT_EQ(body["msg"], c.msg);
  }
  // The same oversized body in chunks: refused as well, never stored.
  auto chunked = client.Post(
      api + "save", signed_in,
      [&oversized, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
        if (sent == oversized.size()) {
          sink.done();
          return true;
        }
        const std::size_t n = std::min<std::size_t>(60'000, oversized.size() - sent);
        sent += n;
        return sink.write(oversized.data() + sent - n, n);
      },
      "application/json");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  EXPECT_EQ(body_of(chunked)["msg"], "请求太大（最多 1 MiB）");

  // Bytes that are not HTTP at all, then a request cut off in its body.
  raw_exchange(served.port(), "\x16\x03\x01 not http at all\r\n\r\n");
  raw_exchange(served.port(),
               "POST " + api + "save HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{");

  // The page's preflight, when the program runs in a plain browser.
  auto preflight = client.Options((api + "save").c_str(),
                                  {{"Origin", "http://127.0.0.1:5173"},
                                   {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "content-type,x-token"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"), "Content-Type, X-Token");

  // Still serving, and nothing of the above was stored.
  auto saved = served.client().Post(api + "save", signed_in,
                                    R"({"type":"note","data":{"id":"n_1","content":"还在"}})",
                                    "application/json");
  ASSERT_TRUE(saved);
  EXPECT_EQ(body_of(saved)["code"], 1);
  auto pulled = served.client().Post(api + "pull", signed_in, R"({"since":0})", "application/json");
  ASSERT_TRUE(pulled);
  const Json notes = body_of(pulled)["data"]["data"]["notes"];
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["content"], "还在");

  served.process().terminate();
  EXPECT_EQ(served.process().wait(10s), 0);
}

TEST_P(HmsyncProcessTest, PublishesAnInstallerThatTheManifestPointsAt) {
  std::string bytes(3'000'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  const auto file = folder_.path() / "hemiao-setup.exe";
  write_file(file, bytes);
  auto published = testing::run_to_end(
      command({HMSYNC_BINARY, "publish", "--store", spec_, "--channel", "free", "--version",
               "2.0.1", "--notes", "新版本", "--file", file.string(), "--min-version", "1.5"}));
  ASSERT_EQ(published.code, 0) << published.err;
  EXPECT_NE(published.out.find(sha256_hex(bytes)), std::string::npos) << published.out;

  Served served(spec_);
  auto manifest =
      served.client().Get("/index.php/admin/license.api/ver?platform=windows&channel=free");
  ASSERT_TRUE(manifest);
  const Json data = body_of(manifest)["data"];
  EXPECT_EQ(body_of(manifest)["code"], 1);
  EXPECT_EQ(data["version"], "2.0.1");
  EXPECT_EQ(data["min_version"], "1.5");
  EXPECT_EQ(data["force"], 0);
  EXPECT_EQ(data["notes"], "新版本");
  EXPECT_EQ(data["sha256"], sha256_hex(bytes));
  EXPECT_EQ(data["size"], bytes.size());

  auto download = served.client().Get(data["url"].get<std::string>());
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_EQ(download->get_header_value("Content-Length"), std::to_string(bytes.size()));
  EXPECT_TRUE(download->body == bytes) << "the download is the published file";

  auto wrong_name = served.client().Get("/installers/1/other.exe");
  ASSERT_TRUE(wrong_name);
  EXPECT_EQ(wrong_name->status, 404);
}

TEST_P(HmsyncProcessTest, SignsWhatItPublishesWithTheKeyThatKeygenMade) {
  const auto key = folder_.path() / "release.key";
  auto made = testing::run_to_end(command({HMSYNC_BINARY, "keygen", "--out", key.string()}));
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string public_hex = read_file(key.string() + ".pub").substr(0, 64);
  EXPECT_NE(made.out.find("公钥：" + public_hex), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("-DHM_UPDATE_KEYS=" + public_hex), std::string::npos) << made.out;
  EXPECT_EQ(made.out.find("PRIVATE"), std::string::npos) << "the private key is never shown";

  const auto file = folder_.path() / "hemiao-setup.exe";
  write_file(file, std::string(70'000, 'x'));
  auto publish = [&](const std::string& version) {
    return testing::run_to_end(
        command({HMSYNC_BINARY, "publish", "--store", spec_, "--channel", "paid", "--version",
                 version, "--file", file.string(), "--signing-key", key.string()}));
  };
  auto published = publish("2.0.0");
  ASSERT_EQ(published.code, 0) << published.err;
  EXPECT_NE(published.out.find("已签名（公钥 " + public_hex + "）"), std::string::npos)
      << published.out;

  // A key that others may read signs nothing, and nothing is published.
  ASSERT_EQ(chmod(key.c_str(), 0644), 0);
  auto refused = publish("2.0.1");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "hmsync: 签名私钥 " + key.string() + " 别人也能读，先 chmod 600 " +
                             key.string() + "\n");

  Served served(spec_);
  auto manifest =
      served.client().Get("/index.php/admin/license.api/ver?platform=windows&channel=paid");
  const Json data = body_of(manifest)["data"];
  EXPECT_EQ(data["version"], "2.0.0");
  EXPECT_EQ(data["signature"].get<std::string>().size(), 128u);
}

INSTANTIATE_TEST_SUITE_P(Stores, HmsyncProcessTest,
                         ::testing::Values(Dialect::kSqlite, Dialect::kPostgres),
                         testing::store_name);

TEST(HmsyncProcess, CountsRegistrationsUnderTheClientThatOnlyATrustedProxyMayName) {
  hm::testing::TestFolder folder;
  testing::ServedHmsync served(HMSYNC_BINARY, "sqlite:" + (folder.path() / "proxied.db").string(),
                               {"--registrations-per-hour", "1", "--trust-proxy", "127.0.0.2"});
  struct Case {
    const char* name;
    const char* sender;     // the connection's own address
    const char* forwarded;  // X-Forwarded-For, or none
    int status;
  };
  // In this order: each address may register once.
  const Case cases[] = {
      {"a client of the proxy", "127.0.0.2", "203.0.113.1", 200},
      {"the same client, with an address of its own choice before it", "127.0.0.2",
       "198.51.100.7, 203.0.113.1", 429},
      {"another client of the proxy", "127.0.0.2", "203.0.113.2", 200},
      {"the proxy itself, naming nobody", "127.0.0.2", nullptr, 200},
      {"a sender that is no proxy, naming an address", "127.0.0.3", "203.0.113.3", 200},
      {"the same sender, naming another", "127.0.0.3", "203.0.113.4", 429},
      {"the address that sender named, from the proxy", "127.0.0.2", "203.0.113.3", 200},
  };
  int phone = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = served.client();
    client.set_interface(c.sender);
    httplib::Headers headers;
    if (c.forwarded) headers.emplace("X-Forwarded-For", c.forwarded);
    const Json body = {{"phone", "1380000000" + std::to_string(phone++)}, {"password", "secret1"}};
    auto registered = client.Post(kApi + "register", headers, body.dump(), "application/json");
    ASSERT_TRUE(registered) << httplib::to_string(registered.error());
    EXPECT_EQ(registered->status, c.status) << registered->body;
  }
}

TEST(HmsyncProcess, EndsStartUpWithOneLineWhenItCannotServe) {
  hm::testing::TestFolder folder;
  const std::string missing = "sqlite:" + (folder.path() / "no" / "such" / "folder.db").string();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"serve", "--port", "0", "--store", missing}, "hmsync: 打不开数据存储 " + missing + "："},
      {{"serve", "--port", "0", "--store", "postgresql:host=127.0.0.1 port=1 password=hunter2"},
       "hmsync: 打不开数据存储 postgresql："},
      {{"serve", "--port", "0", "--store", "mysql:x"},
       "hmsync: 打不开数据存储 mysql:x：数据存储应写成 sqlite:路径 或 postgresql:连接串"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> argv = {HMSYNC_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    auto finished = testing::run_to_end(command(argv, folder.path()), 20s);
    EXPECT_EQ(finished.code, 1);
    EXPECT_TRUE(finished.err.starts_with(line)) << finished.err;
    EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
    EXPECT_EQ(finished.err.find("hunter2"), std::string::npos) << "no password in the line";
    EXPECT_EQ(finished.out, "");
  }

  // A port that is taken.
  Served first("sqlite:" + (folder.path() / "a.db").string());
  auto second =
      testing::run_to_end(command({HMSYNC_BINARY, "serve", "--port", std::to_string(first.port()),
                                   "--store", "sqlite:" + (folder.path() / "b.db").string()}));
  EXPECT_EQ(second.code, 1);
  EXPECT_TRUE(second.err.starts_with("hmsync: 无法在 127.0.0.1:" + std::to_string(first.port())))
      << second.err;
}

}  // namespace
}  // namespace hm::sync

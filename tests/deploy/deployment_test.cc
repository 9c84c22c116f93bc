// The deployment for many users (server/deploy/): nginx with TLS in front of four hmsync
// processes on one PostgreSQL. Whatever one process learns, every other knows; each client is
// counted under its own address behind the proxy; and a process that crashes under load loses
// nothing that a client saved.
#include "tests/deploy/deployment.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/testing/test_folder.h"
#include "server/secrets.h"
#include "server/testing/child_process.h"
#include "server/testing/postgres_cluster.h"
#include "tests/deploy/sync_load.h"

namespace hm::deploy {
namespace {

using hm::sync::testing::PostgresCluster;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string kApi = "/index.php/api/hm/";

Json body_of(const httplib::Result& r) { return r ? Json::parse(r->body, nullptr, false) : Json(); }

Json post(httplib::Client& client, const std::string& action, const Json& body,
          const std::string& token = "", httplib::Headers headers = {}) {
  if (!token.empty()) headers.emplace("X-Token", token);
  auto result = client.Post(kApi + action, headers, body.dump(), "application/json");
  EXPECT_TRUE(result) << action << ": " << httplib::to_string(result.error());
  return body_of(result);
}

class DeploymentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PostgresCluster::impossible_here()) GTEST_SKIP() << *why;
    if (auto why = Deployment::impossible_here()) GTEST_SKIP() << *why;
    auto cluster = hm::sync::testing::shared_cluster();
    ASSERT_TRUE(cluster.ok()) << cluster.error();
    auto conninfo = cluster.value()->create_database();
    ASSERT_TRUE(conninfo.ok()) << conninfo.error();
    store_ = "postgresql:" + conninfo.value();
  }

  std::unique_ptr<Deployment> deploy(std::vector<std::string> more_arguments = {}) {
    return std::make_unique<Deployment>(
        DeploymentOptions{.store = store_, .more_arguments = std::move(more_arguments)});
  }

  std::string store_;
};

TEST_F(DeploymentTest, EveryProcessKnowsTheAccountsTokensThrottlesAndReleasesOfTheOthers) {
  auto deployment = deploy();
  auto proxy = deployment->proxy_client();

  Json registered = post(proxy, "register", {{"phone", "13800000001"}, {"password", "secret1"}});
  ASSERT_EQ(registered["code"], 1) << registered.dump();
  const std::string token = registered["data"]["token"];
  ASSERT_EQ(
      post(proxy, "save", {{"type", "note"}, {"data", {{"id", "n_1"}, {"content", "四处可见"}}}},
           token)["code"],
      1);
  for (int i = 0; i < deployment->processes(); ++i) {
    SCOPED_TRACE("process " + std::to_string(i));
    auto direct = deployment->process_client(i);
    EXPECT_EQ(post(direct, "profile", Json::object(), token)["data"]["user"]["phone"],
              "13800000001");
    EXPECT_EQ(post(direct, "pull", {{"since", 0}}, token)["data"]["data"]["notes"][0]["content"],
              "四处可见");
  }

  // Wrong passwords at three processes; the fourth try, at the fourth, has to wait.
  for (int i = 0; i < deployment->processes(); ++i) {
    auto direct = deployment->process_client(i);
    auto wrong = direct.Post(kApi + "login", R"({"phone":"13800000001","password":"wrong-1"})",
                             "application/json");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, i < 3 ? 403 : 429) << "process " << i << ": " << wrong->body;
  }

  // Signed out at one process is signed out at all.
  EXPECT_EQ(post(proxy, "logout", Json::object(), token)["code"], 1);
  for (int i = 0; i < deployment->processes(); ++i) {
    auto direct = deployment->process_client(i);
    EXPECT_EQ(post(direct, "profile", Json::object(), token)["code"], 401) << "process " << i;
  }

  // A release published once is offered by every process and downloads through the proxy.
  hm::testing::TestFolder folder;
  const std::string installer(300'000, 'h');
  hm::testing::write_file(folder.path() / "hemiao-setup.exe", installer);
  auto published = hm::sync::testing::run_to_end(hm::sync::testing::command(
      {HMSYNC_BINARY, "publish", "--store", store_, "--channel", "paid", "--version", "3.1.0",
       "--file", (folder.path() / "hemiao-setup.exe").string()}));
  ASSERT_EQ(published.code, 0) << published.err;
  const std::string manifest_path =
      "/index.php/admin/license.api/ver?platform=windows&channel=paid";
  const Json manifest = body_of(proxy.Get(manifest_path));
  EXPECT_EQ(manifest["data"]["version"], "3.1.0");
  for (int i = 0; i < deployment->processes(); ++i) {
    EXPECT_EQ(body_of(deployment->process_client(i).Get(manifest_path)), manifest)
        << "process " << i;
  }
  auto download = proxy.Get(manifest["data"]["url"].get<std::string>());
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_EQ(hm::sync::sha256_hex(download->body), hm::sync::sha256_hex(installer));
}

TEST_F(DeploymentTest, AnswersWhatTheProxyRefusesAsTheServiceWould) {
  auto deployment = deploy();
  auto proxy = deployment->proxy_client();
  struct Case {
    const char* name;
    int status;
    const char* msg;
  };
  auto check = [&](const Case& c, const httplib::Result& result) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), "*");
    const Json body = body_of(result);
    EXPECT_EQ(body["code"], 0) << result->body;
    EXPECT_EQ(body["msg"], c.msg);
  };
  const std::string oversized =
      R"({"type":"note","data":{"id":"n","content":")" + std::string(2u << 20, 'x') + R"("}})";
  check({"a body over 1 MiB", 413, "请求太大（最多 1 MiB）"},
        proxy.Post(kApi + "save", oversized, "application/json"));
  for (int i = 0; i < deployment->processes(); ++i) deployment->kill(i);
  check({"every process down", 503, "服务暂时不可用，请稍后再试"},
        proxy.Post(kApi + "pull", R"({"since":0})", "application/json"));
}

TEST_F(DeploymentTest, CountsEachClientUnderItsOwnAddressBehindTheProxy) {
  auto deployment = deploy({"--registrations-per-hour", "1"});
  int phone = 0;
  auto register_from = [&](httplib::Client client, httplib::Headers headers = {}) {
    const Json body = {{"phone", "1390000000" + std::to_string(phone++)}, {"password", "secret1"}};
    auto result = client.Post(kApi + "register", headers, body.dump(), "application/json");
    EXPECT_TRUE(result) << httplib::to_string(result.error());
    return result ? result->status : 0;
  };
  EXPECT_EQ(register_from(deployment->proxy_client("127.0.0.2")), 200);
  EXPECT_EQ(register_from(deployment->proxy_client("127.0.0.2")), 429);
  EXPECT_EQ(
      register_from(deployment->proxy_client("127.0.0.2"), {{"X-Forwarded-For", "203.0.113.50"}}),
      429)
      << "an address the client names itself comes before the one nginx appends";
  EXPECT_EQ(register_from(deployment->proxy_client("127.0.0.3")), 200)
      << "another client of the same proxy";

  // A sender that is not the proxy is not believed.
  auto stranger = [&] {
    auto client = deployment->process_client(0);
    client.set_interface("127.0.0.4");
    return client;
  };
  EXPECT_EQ(register_from(stranger(), {{"X-Forwarded-For", "203.0.113.60"}}), 200);
  EXPECT_EQ(register_from(stranger(), {{"X-Forwarded-For", "203.0.113.61"}}), 429);
}

TEST_F(DeploymentTest, LosesNoSaveWhenAProcessIsKilledUnderLoad) {
  auto deployment = deploy();
  auto hash = hm::sync::hash_password("secret1", hm::sync::ScryptCost{1u << 10, 8, 1});
  ASSERT_TRUE(hash.ok()) << hash.error();
  const auto tokens = seed_accounts(store_, 300, hash.value());
  SyncLoad load(tokens, LoadPlan{.records_per_account = 5,
                                 .clients = 12,
                                 .duration = 6s,
                                 .pull_every = 10,
                                 .kill_process = 1,
                                 .down_for = 1s});
  const ClientMaker through_proxy = [&](int, int) { return deployment->proxy_client(); };
  const LoadFigures figures = load.run(*deployment, through_proxy);
  EXPECT_GT(figures.saves, 1000);
  EXPECT_GT(figures.pulls, 100);
  EXPECT_EQ(figures.given_up, 0);

  const CheckFigures check = load.check(through_proxy);
  EXPECT_EQ(check.accounts, 300);
  EXPECT_EQ(check.lost, 0);
  EXPECT_EQ(check.mixed, 0);
  for (const auto& problem : check.problems) ADD_FAILURE() << problem;
  EXPECT_GT(check.records, 1000);
  std::cout << figures.saves << " saves, " << figures.pulls << " pulls in " << figures.seconds
            << " s; " << figures.retried << " requests sent again; " << check.records
            << " records checked\n";

  // The restarted process serves again.
  auto restarted = deployment->process_client(1);
  EXPECT_EQ(post(restarted, "pull", {{"since", 0}}, tokens[0])["code"], 1);
}

}  // namespace
}  // namespace hm::deploy

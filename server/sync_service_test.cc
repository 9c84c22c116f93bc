#include "server/sync_service.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/testing/deep_json.h"
#include "server/testing/service_fixture.h"

namespace hm::sync {
namespace {

using testing::kStart;

class SyncServiceTest : public testing::ServiceTest {
 protected:
  Json pulled(const std::string& token, std::int64_t since = 0) {
    auto reply = call("pull", {{"since", since}}, token);
    EXPECT_EQ(reply.body["code"], 1) << reply.body.dump();
    return reply.body["data"]["data"];
  }
};

TEST_P(SyncServiceTest, RegistersSignsInAndOutWithTokensOfTheirOwn) {
  auto registered = call("register", {{"phone", " 13800138000 "},
                                      {"password", "secret1"},
                                      {"nickname", " 小禾 "},
                                      {"platform", "windows"}});
  ASSERT_EQ(registered.body["code"], 1) << registered.body.dump();
  const std::string first = registered.body["data"]["token"];
  EXPECT_EQ(first.size(), 64u);
  const Json user = registered.body["data"]["user"];
  EXPECT_EQ(user["phone"], "13800138000");
  EXPECT_EQ(user["nickname"], "小禾");
  EXPECT_TRUE(user["id"].is_number_integer());

  auto again = call("register", {{"phone", "13800138000"}, {"password", "other12"}});
  EXPECT_EQ(again.body["code"], 0);
  EXPECT_EQ(again.body["msg"], "这个手机号已经注册过了，直接登录吧");

  auto login = call("login", {{"phone", "13800138000"}, {"password", "secret1"}});
  ASSERT_EQ(login.body["code"], 1) << login.body.dump();
  const std::string second = login.body["data"]["token"];
  EXPECT_NE(second, first);
  EXPECT_EQ(login.body["data"]["user"], user);

  auto profile = call("profile", Json::object(), first);
  EXPECT_EQ(profile.body["code"], 1);
  EXPECT_EQ(profile.body["data"]["user"], user);

  auto renamed = call("nickname", {{"nickname", "禾苗"}}, second);
  EXPECT_EQ(renamed.body["code"], 1);
  EXPECT_EQ(call("profile", Json::object(), first).body["data"]["user"]["nickname"], "禾苗");

  // Signing out ends only the token it names.
  EXPECT_EQ(call("logout", Json::object(), first).body["code"], 1);
  auto gone = call("profile", Json::object(), first);
  EXPECT_EQ(gone.status, 401);
  EXPECT_EQ(gone.body["code"], 401);
  EXPECT_EQ(call("profile", Json::object(), second).body["code"], 1);
  // Signing out without a token still answers success.
  EXPECT_EQ(call("logout", Json::object()).body["code"], 1);

  auto wrong = call("login", {{"phone", "13800138000"}, {"password", "secret2"}});
  EXPECT_EQ(wrong.body["code"], 0);
  EXPECT_EQ(wrong.body["msg"], "手机号或密码不对");
}

TEST_P(SyncServiceTest, KeepsOnlyHashesOfPasswordsAndTokens) {
  const std::string a = sign_up("13900000001", "same-password");
  const std::string b = sign_up("13900000002", "same-password");

  auto hashes = query("SELECT password_hash FROM accounts ORDER BY id");
  ASSERT_EQ(hashes.size(), 2u);
  for (const auto& row : hashes) {
    EXPECT_TRUE(row[0]->starts_with("scrypt$")) << *row[0];
    EXPECT_EQ(row[0]->find("same-password"), std::string::npos);
  }
  EXPECT_NE(*hashes[0][0], *hashes[1][0]) << "each account has a salt of its own";

  auto tokens = query("SELECT token_hash FROM tokens");
  ASSERT_EQ(tokens.size(), 2u);
  for (const auto& row : tokens) {
    EXPECT_NE(*row[0], a);
    EXPECT_NE(*row[0], b);
  }
  EXPECT_TRUE(*tokens[0][0] == sha256_hex(a) || *tokens[1][0] == sha256_hex(a));
}

TEST_P(SyncServiceTest, MakesAPhoneWaitLongerAfterEachFailedLogin) {
  sign_up("13700000000", "right-one");
  auto login = [&](const char* password) {
    return call("login", {{"phone", "13700000000"}, {"password", password}});
  };
  // Two failures cost nothing; the third makes the number wait 1 s, the fourth 2 s.
  EXPECT_EQ(login("wrong-1").body["msg"], "手机号或密码不对");
  EXPECT_EQ(login("wrong-2").body["msg"], "手机号或密码不对");
  EXPECT_EQ(login("wrong-3").body["msg"], "手机号或密码不对");

  now_ += 500;
  auto refused = login("right-one");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["msg"], "登录失败次数太多，请 1 秒后再试");

  now_ += 500;
  EXPECT_EQ(login("wrong-4").body["msg"], "手机号或密码不对");
  now_ += 1999;
  EXPECT_EQ(login("right-one").status, 429) << "the wait doubled";
  now_ += 1;
  EXPECT_EQ(login("right-one").body["code"], 1);

  // Success starts the count again.
  EXPECT_EQ(login("wrong-5").body["msg"], "手机号或密码不对");
  EXPECT_EQ(login("right-one").body["code"], 1);

  // A number without an account is held back the same way.
  for (int i = 0; i < 3; ++i) call("login", {{"phone", "13600000000"}, {"password", "whatever"}});
  EXPECT_EQ(call("login", {{"phone", "13600000000"}, {"password", "whatever"}}).status, 429);
}

TEST(ValidPhone, TakesElevenDigitsStartingOneThreeToNine) {
  EXPECT_TRUE(valid_phone("13800138000"));
  EXPECT_TRUE(valid_phone("19912345678"));
  for (const char* bad : {"12800138000", "1380013800", "138001380001", "1380013800a", "",
                          "23800138000", "1 800138000"})
    EXPECT_FALSE(valid_phone(bad)) << bad;
}

TEST_P(SyncServiceTest, KeepsEveryAccountsRecordsApartEvenUnderTheSameIds) {
  const std::string a = sign_up("13500000001");
  const std::string b = sign_up("13500000002");
  ASSERT_EQ(call("save", {{"type", "task"}, {"data", {{"id", "t_1"}, {"title", "A 的任务"}}}}, a)
                .body["code"],
            1);
  ASSERT_EQ(call("save", {{"type", "task"}, {"data", {{"id", "t_1"}, {"title", "B 的任务"}}}}, b)
                .body["code"],
            1);
  // B deletes its t_1 and a sticky that only A has.
  call("save", {{"type", "sticky"}, {"data", {{"id", "st_a"}, {"content", "A 的便利签"}}}}, a);
  call("del", {{"type", "task"}, {"id", "t_1"}}, b);
  call("del", {{"type", "sticky"}, {"id", "st_a"}}, b);

  Json of_a = pulled(a);
  ASSERT_EQ(of_a["tasks"].size(), 1u);
  EXPECT_EQ(of_a["tasks"][0]["title"], "A 的任务");
  EXPECT_EQ(of_a["tasks"][0]["deleted"], false);
  ASSERT_EQ(of_a["stickies"].size(), 1u);
  EXPECT_EQ(of_a["stickies"][0]["deleted"], false);

  Json of_b = pulled(b);
  ASSERT_EQ(of_b["tasks"].size(), 1u);
  EXPECT_EQ(of_b["tasks"][0]["deleted"], true);
  EXPECT_FALSE(of_b["tasks"][0].contains("title"));
  ASSERT_EQ(of_b["stickies"].size(), 1u);
  EXPECT_EQ(of_b["stickies"][0]["deleted"], true) << "B's tombstone, not A's sticky";
}

TEST_P(SyncServiceTest, SetsTheTimesItselfAndKeepsDeletionsAsTombstones) {
  const std::string token = sign_up("13300000000");
  const Json note = {{"id", "n_1"},
                     {"content", "第一版"},
                     {"create_time", 5},
                     {"update_time", 6},
                     {"deleted", true}};
  now_ = kStart + 1000;
  call("save", {{"type", "note"}, {"data", note}}, token);
  now_ = kStart + 2000;
  Json changed = note;
  changed["content"] = "第二版";
  call("save", {{"type", "note"}, {"data", changed}}, token);

  Json all = pulled(token);
  ASSERT_EQ(all["notes"].size(), 1u);
  EXPECT_EQ(all["notes"][0], Json::parse(R"({"id":"n_1","content":"第二版","create_time":)" +
                                         std::to_string(kStart + 1000) + R"(,"update_time":)" +
                                         std::to_string(kStart + 2000) + R"(,"deleted":false})"));
  for (const char* key : {"groups", "projects", "tasks", "logs", "stickies", "sessions", "weeks"})
    EXPECT_EQ(all[key], Json::array()) << key;

  now_ = kStart + 3000;
  call("del", {{"type", "note"}, {"id", "n_1"}}, token);
  Json later = pulled(token, kStart + 2500);
  ASSERT_EQ(later["notes"].size(), 1u);
  EXPECT_EQ(later["notes"][0]["deleted"], true);
  EXPECT_EQ(later["notes"][0]["update_time"], kStart + 3000);
  EXPECT_EQ(pulled(token, kStart + 3000)["notes"], Json::array());

  // A later save brings the record back.
  now_ = kStart + 4000;
  call("save", {{"type", "note"}, {"data", changed}}, token);
  Json revived = pulled(token)["notes"];
  ASSERT_EQ(revived.size(), 1u);
  EXPECT_EQ(revived[0]["deleted"], false);
  EXPECT_EQ(revived[0]["content"], "第二版");
}

TEST_P(SyncServiceTest, StoresEveryVersionOfARecordUnderATimeOfItsOwn) {
  // Two computers save one task within the same millisecond: each answer names a time of its
  // own, and the pull shows the version stored last under the later one, so the computer whose
  // version lost does not take the other's for its own.
  const std::string token = sign_up("13300000002");
  now_ = kStart + 1000;
  struct Case {
    const char* action;
    Json body;
    std::int64_t time;
  };
  const Case cases[] = {
      {"save", {{"type", "task"}, {"data", {{"id", "t_1"}, {"title", "甲"}}}}, kStart + 1000},
      {"save", {{"type", "task"}, {"data", {{"id", "t_1"}, {"title", "乙"}}}}, kStart + 1001},
      {"del", {{"type", "task"}, {"id", "t_1"}}, kStart + 1002},
      {"save", {{"type", "task"}, {"data", {{"id", "t_1"}, {"title", "丙"}}}}, kStart + 1003},
      // Another record keeps the clock's time.
      {"save", {{"type", "task"}, {"data", {{"id", "t_2"}, {"title", "丁"}}}}, kStart + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    EXPECT_EQ(call(c.action, c.body, token).body["data"], Json({{"update_time", c.time}}));
  }
  const Json tasks = pulled(token)["tasks"];
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0]["id"], "t_2");
  EXPECT_EQ(tasks[1]["title"], "丙");
  EXPECT_EQ(tasks[1]["update_time"], kStart + 1003);

  // Once the clock has passed the record's last time, the clock's time is used again.
  now_ = kStart + 5000;
  EXPECT_EQ(call("save", cases[0].body, token).body["data"],
            Json({{"update_time", kStart + 5000}}));
}

TEST_P(SyncServiceTest, AnswersTheStoredTimeAndKeepsTheClientsDeletionTime) {
  const std::string token = sign_up("13300000001");
  now_ = kStart + 1000;
  auto saved = call(
      "save", {{"type", "task"}, {"data", {{"id", "t_1"}, {"edit_time", kStart + 900}}}}, token);
  EXPECT_EQ(saved.body["data"], Json({{"update_time", kStart + 1000}}));
  EXPECT_EQ(pulled(token)["tasks"][0]["edit_time"], kStart + 900)
      << "a field the client added is kept";

  now_ = kStart + 2000;
  auto deleted =
      call("del", {{"type", "task"}, {"id", "t_1"}, {"edit_time", kStart + 1500}}, token);
  EXPECT_EQ(deleted.body["data"], Json({{"update_time", kStart + 2000}}));
  call("del", {{"type", "note"}, {"id", "n_1"}}, token);
  Json all = pulled(token);
  const Json tombstone = all["tasks"][0];
  EXPECT_EQ(tombstone["edit_time"], kStart + 1500);
  EXPECT_EQ(tombstone["update_time"], kStart + 2000);
  EXPECT_EQ(tombstone["deleted"], true);
  EXPECT_EQ(tombstone.size(), 5u) << "id, the times and the mark, nothing of the record";
  EXPECT_FALSE(all["notes"][0].contains("edit_time")) << "a deletion without a time has none";

  auto bad = call("del", {{"type", "task"}, {"id", "t_1"}, {"edit_time", "soon"}}, token);
  EXPECT_EQ(bad.body["msg"], "参数类型不对：edit_time 应为数字");
}

TEST_P(SyncServiceTest, AnswersBadInputWithAClearFailureAndKeepsServing) {
  const std::string token = sign_up("13200000000");
  struct Case {
    const char* action;
    const char* body;
    bool signed_in;
    int status;
    const char* msg;
  };
  const Case cases[] = {
      {"save", "not json", true, 400, "请求格式不对：正文不是 JSON"},
      {"save", "", true, 400, "请求格式不对：正文不是 JSON"},
      {"save", "[1,2]", true, 400, "请求格式不对：正文应是 JSON 对象"},
      {"login", R"({"password":"secret1"})", false, 400, "缺少参数：phone"},
      {"login", R"({"phone":13200000000,"password":"secret1"})", false, 400,
       "参数类型不对：phone 应为文本"},
      {"register", R"({"phone":"1320000000","password":"secret1"})", false, 400, "手机号填 11 位"},
      {"register", R"({"phone":"13200000001","password":"12345"})", false, 400, "密码至少 6 位"},
      {"save", R"({"type":"mood","data":{"id":"x"}})", true, 400, "未知的数据类型：mood"},
      {"save", R"({"type":"task"})", true, 400, "缺少参数：data"},
      {"save", R"({"type":"task","data":"t_1"})", true, 400, "参数类型不对：data 应为对象"},
      {"save", R"({"type":"task","data":{"title":"x"}})", true, 400, "数据缺少 id"},
      {"save", R"({"type":"task","data":{"id":7}})", true, 400, "参数类型不对：id 应为文本"},
      {"del", R"({"type":"task","id":""})", true, 400, "数据缺少 id"},
      {"pull", R"({"since":"0"})", true, 400, "参数类型不对：since 应为数字"},
      {"pull", R"({"since":1e308})", true, 400, "参数不对：since 应是毫秒时间"},
      {"pull", R"({"since":-1e308})", true, 400, "参数不对：since 应是毫秒时间"},
      {"pull", R"({"since":9223372036854775808})", true, 400, "参数不对：since 应是毫秒时间"},
      {"nickname", R"({"nickname":"   "})", true, 400, "昵称不能为空"},
      {"drop", "{}", true, 404, "未知的接口：drop"},
      {"save", R"({"type":"task","data":{"id":"t"}})", false, 401, "请先登录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.body);
    auto reply = service_->call(c.action, c.body, c.signed_in ? token : "");
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body["code"], c.status == 401 ? 401 : 0);
    EXPECT_EQ(reply.body["msg"], c.msg);
  }
  auto forged = call("pull", {{"since", 0}}, std::string(64, 'a'));
  EXPECT_EQ(forged.body["code"], 401);
  EXPECT_EQ(forged.body["msg"], "登录已失效，请重新登录");

  EXPECT_EQ(call("save", {{"type", "task"}, {"data", {{"id", "t_ok"}}}}, token).body["code"], 1);
  EXPECT_EQ(pulled(token)["tasks"].size(), 1u) << "nothing of the bad requests was stored";
  EXPECT_TRUE(logged_.empty());
}

TEST_P(SyncServiceTest, TakesSinceAsAWholeNumberOfMilliseconds) {
  const std::string token = sign_up("13200000009");
  now_ = kStart + 1000;
  ASSERT_EQ(call("save", {{"type", "note"}, {"data", {{"id", "n_1"}}}}, token).body["code"], 1);
  struct Case {
    const char* since;
    std::size_t records;
  };
  const Case cases[] = {{"0", 1},      {"-5", 1},     {"1700000000999.9", 1}, {"1700000001000", 0},
                        {"9.2e18", 0}, {"-9.2e18", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.since);
    auto reply = service_->call("pull", std::string(R"({"since":)") + c.since + "}", token);
    ASSERT_EQ(reply.body["code"], 1) << reply.body.dump();
    EXPECT_EQ(reply.body["data"]["data"]["notes"].size(), c.records);
  }
}

TEST_P(SyncServiceTest, CountsTheIdLimitInCharacters) {
  const std::string token = sign_up("13200000008");
  auto id_of = [](std::size_t characters) {
    std::string id;
    for (std::size_t i = 0; i < characters; ++i) id += "禾";
    return id;
  };
  EXPECT_EQ(call("save", {{"type", "task"}, {"data", {{"id", id_of(128)}}}}, token).body["code"],
            1);
  EXPECT_EQ(call("del", {{"type", "task"}, {"id", id_of(128)}}, token).body["code"], 1);
  for (const char* action : {"save", "del"}) {
    SCOPED_TRACE(action);
    const Json body = std::string(action) == "save"
                          ? Json{{"type", "task"}, {"data", {{"id", id_of(129)}}}}
                          : Json{{"type", "task"}, {"id", id_of(129)}};
    auto reply = call(action, body, token);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body["msg"], "id 太长（最多 128 个字符）");
  }
}

TEST_P(SyncServiceTest, RefusesBodiesNestedTooDeepWhereverTheDeepValueIs) {
  const std::string token = sign_up("13200000007");
  const struct {
    const char* action;
    std::vector<std::string> keys;
    bool signed_in;
  } actions[] = {
      {"login", {"phone", "password", "platform"}, false},
      {"register", {"phone", "password", "nickname", "platform"}, false},
      {"logout", {"a", "b", "c"}, false},
      {"save", {"type", "data", "note"}, true},
  };
  for (const auto& a : actions) {
    for (const auto& c : hm::testing::deep_cases(a.keys)) {
      SCOPED_TRACE(std::string(a.action) + ": " + c.label);
      auto reply = service_->call(a.action, c.body, a.signed_in ? token : "");
      if (c.refused) {
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body["msg"], "请求格式不对：正文嵌套超过 256 层");
      } else {
        EXPECT_NE(reply.body["msg"], "请求格式不对：正文嵌套超过 256 层");
      }
    }
  }
  // A record nested as deep as a body may be is kept and pulled back whole.
  const std::string deep = hm::testing::nested(kMaxJsonDepth - 2, hm::testing::Nest::kArrays);
  auto saved = service_->call(
      "save", R"({"type":"task","data":{"id":"t_deep","subtasks":)" + deep + "}}", token);
  ASSERT_EQ(saved.body["code"], 1) << saved.body.dump();
  const Json tasks = pulled(token)["tasks"];
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["subtasks"], Json::parse(deep));
  EXPECT_TRUE(logged_.empty());
}

TEST_P(SyncServiceTest, EndsATokenAtTheEndOfItsLifetime) {
  const std::string token = sign_up("13100000000");
  now_ += 30 * 24 * 3600 * 1000ll - 1;
  EXPECT_EQ(call("profile", Json::object(), token).body["code"], 1);
  now_ += 1;
  EXPECT_EQ(call("profile", Json::object(), token).body["code"], 401);
}

INSTANTIATE_TEST_SUITE_P(Stores, SyncServiceTest,
                         ::testing::Values(Dialect::kSqlite, Dialect::kPostgres),
                         testing::store_name);

}  // namespace
}  // namespace hm::sync

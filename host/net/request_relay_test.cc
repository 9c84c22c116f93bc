#include "net/request_relay.h"

#include <gtest/gtest.h>

#include "net/loopback_test_server.h"

namespace hm::net {
namespace {

using json = nlohmann::ordered_json;
using testing::LoopbackServer;
using testing::RawServer;

const char* kOkReply =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
    "Connection: close\r\n\r\n{\"ok\":true}";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(RequestRelay, SendsOnlyGetOrPostWithTheGivenBodyAndToken) {
  struct Case {
    const char* name;
    std::optional<std::string> method;
    std::optional<std::string> body;
    std::optional<std::string> token;
    const char* request_line;
    bool has_body;
  };
  const Case cases[] = {
      {"DELETE is sent as POST", "DELETE", std::nullopt, std::nullopt, "POST /api HTTP/1.1", false},
      {"PUT is sent as POST", "PUT", R"({"a":1})", "t0k", "POST /api HTTP/1.1", true},
      {"no method is POST", std::nullopt, R"({"a":1})", std::nullopt, "POST /api HTTP/1.1", true},
      {"get is GET", "get", std::nullopt, std::nullopt, "GET /api HTTP/1.1", false},
      {"gEt with a body still carries it", "gEt", R"({"q":"北京"})", "abc", "GET /api HTTP/1.1",
       true},
      {"GETS is POST", "GETS", std::nullopt, std::nullopt, "POST /api HTTP/1.1", false},
      {"an empty body counts", "POST", "", "", "POST /api HTTP/1.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(kOkReply);
    auto result = relay_request({server.url("/api"), c.method, c.body, c.token});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), json::parse(R"({"status":200,"body":{"ok":true}})"));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    auto head_end = raw.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    const std::string head = lower(raw.substr(0, head_end + 2));
    EXPECT_TRUE(raw.starts_with(std::string(c.request_line) + "\r\n")) << raw;
    if (c.has_body) {
      EXPECT_EQ(raw.substr(head_end + 4), *c.body);
      EXPECT_NE(head.find("\r\ncontent-type: application/json; charset=utf-8\r\n"),
                std::string::npos)
          << raw;
      EXPECT_NE(head.find("\r\ncontent-length: " + std::to_string(c.body->size()) + "\r\n"),
                std::string::npos)
          << raw;
    } else {
      EXPECT_EQ(raw.substr(head_end + 4), "");
      EXPECT_EQ(head.find("content-type"), std::string::npos) << raw;
    }
    bool sends_token = c.token && !c.token->empty();
    EXPECT_EQ(
        head.find("\r\nx-token: " + lower(c.token.value_or("")) + "\r\n") != std::string::npos,
        sends_token)
        << raw;
    if (!sends_token) {
      EXPECT_EQ(head.find("x-token"), std::string::npos) << raw;
    }
  }
}

TEST(RequestRelay, EveryStatusIsAnAnswerWithTheDecodedBody) {
  LoopbackServer server([](httplib::Server& s) {
    s.Post("/unauthorised", [](const auto&, auto& res) {
      res.status = 401;
      res.set_content(R"({"code":401,"msg":"请先登录"})", "application/json");
    });
    s.Post("/proxy", [](const auto&, auto& res) {
      res.status = 502;
      res.set_content("<html><body>Bad Gateway</body></html>", "text/html");
    });
    s.Post("/empty", [](const auto&, auto& res) { res.status = 204; });
    auto list = [](const auto&, auto& res) {
      res.set_content(R"([1,"二",null])", "application/json");
    };
    s.Post("/list", list);
    s.Get("/list", list);  // the 303 below is followed with GET
    s.Post("/moved", [](const auto&, auto& res) { res.set_redirect("/list", 303); });
  });
  struct Case {
    const char* path;
    const char* answer;
  };
  const Case cases[] = {
      {"/unauthorised", R"({"status":401,"body":{"code":401,"msg":"请先登录"}})"},
      {"/proxy", R"({"status":502,"body":null})"},
      {"/empty", R"({"status":204,"body":null})"},
      {"/list", R"({"status":200,"body":[1,"二",null]})"},
      {"/moved", R"({"status":200,"body":[1,"二",null]})"},
      {"/nowhere", R"({"status":404,"body":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = relay_request({server.url(c.path), "POST", "{}", std::nullopt});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), json::parse(c.answer));
  }
}

TEST(RequestRelay, AddressesItCannotUseAreTransportFailures) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/to-file", [](const auto&, auto& res) { res.set_redirect("file:///etc/passwd"); });
    s.Get("/to-ftp", [](const auto&, auto& res) { res.set_redirect("ftp://127.0.0.1:1/x"); });
  });
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string url;
    const char* mentions;  // a redirect must be refused for its scheme, not for a lost connection
  };
  const Case cases[] = {
      {"file:///etc/passwd", ""},
      {"FILE:///etc/passwd", ""},
      {"ftp://127.0.0.1:" + port + "/x", ""},
      {"gopher://127.0.0.1:" + port + "/x", ""},
      {"127.0.0.1:" + port + "/to-file", ""},
      {"", ""},
      {server.url("/to-file"), "\"file\""},
      {server.url("/to-ftp"), "\"ftp\""},
      {"http://127.0.0.1:1/nothing-listens", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto result = relay_request({c.url, "GET", std::nullopt, std::nullopt});
    ASSERT_FALSE(result.ok()) << result.value().dump();
    EXPECT_TRUE(result.error().starts_with("网络连接失败：")) << result.error();
    EXPECT_GT(result.error().size(), std::string_view("网络连接失败：").size());
    EXPECT_NE(result.error().find(c.mentions), std::string::npos) << result.error();
  }
}

TEST(RequestRelay, ServerThatNeverAnswersEndsAtTheTimeLimit) {
  RawServer silent;  // listens, never accepts
  auto begun = std::chrono::steady_clock::now();
  auto result = relay_request({silent.url("/api"), "POST", "{}", std::nullopt},
                              std::chrono::milliseconds(300));
  auto took = std::chrono::steady_clock::now() - begun;
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("网络连接失败：")) << result.error();
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(10)) << "the limit must end the call";
}

}  // namespace
}  // namespace hm::net

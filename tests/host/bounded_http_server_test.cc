// The connection limits of the bounded HTTP server, with limits short enough to watch them act.
#include "httpd/bounded_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raw_connection.h"

namespace hm::testing {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

ConnectionLimits short_limits() {
  ConnectionLimits limits;
  limits.max_connections = 4;
  limits.max_head_bytes = 1024;
  limits.max_body_bytes = 4096;
  limits.idle_timeout = milliseconds(300);
  limits.head_timeout = milliseconds(300);
  limits.body_timeout = milliseconds(300);
  limits.io_timeout = milliseconds(300);
  limits.linger_timeout = milliseconds(200);
  return limits;
}

// A server with GET /hello and POST /echo (which answers the body it got), run on a thread.
class BoundedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<BoundedHttpServer>(short_limits());
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_->post_with_body(
        "/echo", [](const httplib::Request&, const std::string& body, httplib::Response& res) {
          res.set_content(body.empty() ? "(empty)" : body, "text/plain");
        });
    auto port = server_->bind("127.0.0.1", 0);
    ASSERT_TRUE(port.ok()) << port.error();
    port_ = port.value();
    thread_ = std::thread([this] { server_->run(); });
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  std::string get_hello() const { return "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"; }

  // One GET /hello on a connection of its own; the whole answer (its head and body may come in
  // separate reads, so read until the body is in).
  std::string ask(const std::string& request) const {
    RawConnection connection(port_);
    connection.send(request);
    return connection.read_until("\r\n\r\nhello", milliseconds(3000));
  }

  std::unique_ptr<BoundedHttpServer> server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(BoundedServer, AHeadSentByteByByteIsCutOffWhileOthersAreServed) {
  RawConnection slow(port_);
  const std::string head = "GET /hello HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(200, 'a');
  const auto started = SteadyClock::now();
  std::string answer;
  for (char byte : head) {
    if (!slow.send(std::string(1, byte))) break;
    answer = slow.read_until("\r\n\r\n", milliseconds(30));
    if (!answer.empty()) break;
  }
  EXPECT_EQ(status_of(answer), 408) << answer;
  EXPECT_LT(SteadyClock::now() - started, milliseconds(3000));
  EXPECT_TRUE(slow.closed_by_peer(milliseconds(2000)));
  EXPECT_EQ(status_of(ask(get_hello())), 200);
}

TEST_F(BoundedServer, AnIdleConnectionIsClosedWithoutAnAnswer) {
  RawConnection idle(port_);
  EXPECT_TRUE(idle.closed_by_peer(milliseconds(3000)));
  EXPECT_EQ(idle.read_all(milliseconds(10)), "");
}

TEST_F(BoundedServer, ConnectionsPastTheCapWaitForAPlaceAndAreServed) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<RawConnection>(port_));
  std::this_thread::sleep_for(milliseconds(50));  // all four accepted before the fifth comes
  EXPECT_EQ(body_of(ask(get_hello())), "hello");
  // The four closed on their idle time, one of them to make room; the others follow soon after
  // (how soon depends on when each was accepted, which a busy machine spreads out).
  for (auto& connection : idle) EXPECT_TRUE(connection->closed_by_peer(milliseconds(1000)));
}

TEST_F(BoundedServer, ABodySentTooSlowlyIsCutOff) {
  RawConnection slow(port_);
  ASSERT_TRUE(slow.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"));
  const auto started = SteadyClock::now();
  for (int i = 0; i < 100 && !slow.closed_by_peer(milliseconds(50)); ++i) {
    if (!slow.send("a")) break;
  }
  EXPECT_TRUE(slow.closed_by_peer(milliseconds(2000)));
  EXPECT_LT(SteadyClock::now() - started, milliseconds(3000));
  EXPECT_EQ(status_of(slow.read_all(milliseconds(10))), 400);
}

TEST_F(BoundedServer, RequestsAreAnsweredByTheirHeadAndBody) {
  const std::string chunked_over = "1000\r\n" + std::string(4096, 'a') + "\r\n1\r\nb\r\n0\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;  // checked when not empty
  };
  const Case cases[] = {
      {"a body of the limit's length",
       "POST /echo HTTP/1.1\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, 'a'), 200,
       std::string(4096, 'a')},
      {"a chunked body",
       "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       200, "abcde"},
      {"no body at all", "POST /echo HTTP/1.1\r\n\r\n", 200, "(empty)"},
      {"a declared length over the limit", "POST /echo HTTP/1.1\r\nContent-Length: 4097\r\n\r\n",
       413, ""},
      {"a length too long for any number",
       "POST /echo HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413, ""},
      {"a chunked body over the limit",
       "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_over, 413, ""},
      {"a length that is not a number", "POST /echo HTTP/1.1\r\nContent-Length: 3x\r\n\r\nabc", 400,
       ""},
      {"two different lengths",
       "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400, ""},
      {"an encoding other than chunked",
       "POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nabc", 400, ""},
      {"a body for an address that takes none",
       "POST /hello HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405, ""},
      {"a body on a GET", "GET /hello HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405, ""},
      {"a head over the limit",
       "GET /hello HTTP/1.1\r\nX-Pad: " + std::string(1100, 'a') + "\r\n\r\n", 431, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(port_);
    connection.send(c.request);
    // Every answer that ends the connection is whole once the server closes it.
    const std::string answer = c.status == 200 ? connection.read_until(c.body, milliseconds(3000))
                                               : connection.read_all(milliseconds(3000));
    EXPECT_EQ(status_of(answer), c.status) << answer.substr(0, 200);
    if (!c.body.empty()) {
      EXPECT_EQ(body_of(answer), c.body);
    }
  }
}

TEST_F(BoundedServer, OneConnectionCarriesRequestsOneAfterAnother) {
  RawConnection connection(port_);
  // Two sent at once, then one more after the answers.
  ASSERT_TRUE(
      connection.send("POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nfirst" + get_hello()));
  std::string answers = connection.read_until("hello", milliseconds(3000));
  EXPECT_EQ(status_of(answers), 200);
  EXPECT_NE(answers.find("first"), std::string::npos);
  EXPECT_LT(answers.find("first"), answers.find("hello"));
  ASSERT_TRUE(connection.send("POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nthird"));
  EXPECT_NE(connection.read_until("third", milliseconds(3000)).find("third"), std::string::npos);
}

TEST_F(BoundedServer, ItsOwnRefusalsTakeTheFormTheServerGivesThem) {
  server_->set_refusal_writer([](int status, const std::string& reason, httplib::Response& res) {
    res.set_header("X-Refused", std::to_string(status));
    res.set_content("{\"reason\":\"" + reason + "\"}", "application/json");
  });
  const std::pair<std::string, int> cases[] = {
      {"GET /hello HTTP/1.1\r\nX-Pad: " + std::string(1100, 'a') + "\r\n\r\n", 431},
      {"POST /echo HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", 413},
      {"POST /hello HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
  };
  for (const auto& [request, status] : cases) {
    SCOPED_TRACE(status);
    RawConnection connection(port_);
    connection.send(request);
    const std::string answer = connection.read_all(milliseconds(3000));
    EXPECT_EQ(status_of(answer), status);
    EXPECT_NE(answer.find("X-Refused: " + std::to_string(status)), std::string::npos) << answer;
    EXPECT_NE(answer.find("Content-Type: application/json"), std::string::npos) << answer;
    EXPECT_TRUE(body_of(answer).starts_with("{\"reason\":\"")) << answer;
  }
}

TEST(BoundedServerAddress, ListensWhereItIsToldAndKnowsItsPeers) {
  BoundedHttpServer server(short_limits());
  server.Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.remote_addr, "text/plain");
  });
  EXPECT_FALSE(server.bind("192.0.2.1", 0).ok()) << "not an address of this machine";
  auto port = server.bind("::1", 0);
  if (!port) GTEST_SKIP() << "no IPv6 loopback here: " << port.error();
  std::thread thread([&] { server.run(); });
  httplib::Client client("::1", port.value());
  auto res = client.Get("/peer");
  server.stop();
  thread.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "::1");
}

}  // namespace
}  // namespace hm::testing

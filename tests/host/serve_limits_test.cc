// Serve mode end to end against clients that send too much, too slowly or too many: the limits
// hold before the host holds the bytes, and commands are still answered.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "raw_connection.h"

namespace hm::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using std::chrono::milliseconds;

constexpr std::uint64_t kMiB = 1024 * 1024;

// A fresh host for each test, so that its peak memory is the test's own.
class ServeLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fresh_folder("hm-serve-limits");
    host_ = std::make_unique<ServedHost>(HM_BINARY, root_);
    peak_at_start_ = peak_memory_of(host_->pid());
  }
  void TearDown() override {
    host_.reset();
    fs::remove_all(root_);
  }

  // The start of a request up to its headers: the line, Host, the token and `headers`.
  std::string request_start(const std::string& line, const std::string& headers = "") const {
    return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host_->port()) +
           "\r\nX-HM-Token: " + host_->token() + "\r\n" + headers;
  }

  // A command over a connection of its own; the envelope, or null when no answer came in 5 s.
  Json command(const std::string& name, const Json& args) const {
    httplib::Client client("127.0.0.1", host_->port());
    client.set_read_timeout(5, 0);
    auto res = client.Post(("/api/cmd/" + name).c_str(), {{"X-HM-Token", host_->token()}},
                           args.dump(), "application/json");
    return res && res->status == 200 ? Json::parse(res->body) : Json();
  }

  // How much the host's peak memory grew since it started.
  std::uint64_t peak_growth() const { return peak_memory_of(host_->pid()) - peak_at_start_; }

  fs::path root_;
  std::unique_ptr<ServedHost> host_;
  std::uint64_t peak_at_start_ = 0;
};

TEST_F(ServeLimits, AChunkedBodyOverTheLimitIsRefusedWhileItArrives) {
  RawConnection connection(host_->port());
  ASSERT_TRUE(connection.send(request_start("POST /api/cmd/hm_log",
                                            "Content-Type: application/json\r\n"
                                            "Transfer-Encoding: chunked\r\n\r\n")));
  const std::string chunk = "100000\r\n" + std::string(kMiB, 'a') + "\r\n";
  const std::uint64_t offered = 256 * kMiB;
  const std::uint64_t sent = connection.send_until_answered([&] { return chunk; }, offered);
  const std::string answer = connection.read_until("\r\n\r\n", milliseconds(10000));

  EXPECT_EQ(status_of(answer), 413) << answer.substr(0, 200);
  EXPECT_LT(sent, offered / 2) << "answered only after the body had been read";
  EXPECT_LT(peak_growth(), 128 * kMiB);
  EXPECT_EQ(command("data_dir", Json::object())["ok"], true);
}

TEST_F(ServeLimits, AChunkedBodyUnderTheLimitIsSaved) {
  const std::string value = R"({"tasks":[],"note":"分块"})";
  const std::string body = Json{{"key", "app_state"}, {"value", value}}.dump();
  std::string chunked;
  for (std::size_t at = 0; at < body.size(); at += 7) {
    const std::string piece = body.substr(at, 7);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    chunked += size + piece + "\r\n";
  }
  chunked += "0\r\n\r\n";
  RawConnection connection(host_->port());
  ASSERT_TRUE(connection.send(
      request_start("POST /api/cmd/state_save", "Transfer-Encoding: chunked\r\n\r\n") + chunked));
  const std::string answer = connection.read_all(milliseconds(5000));
  ASSERT_EQ(status_of(answer), 200) << answer;
  EXPECT_EQ(Json::parse(body_of(answer)), Json::parse(R"({"ok":true,"value":null})"));
  EXPECT_EQ(command("state_load", {{"key", "app_state"}})["value"], value);
}

TEST_F(ServeLimits, ACompressedBodyIsMeasuredAfterItIsUnpacked) {
  // 100 MiB of JSON that gzip packs into a few hundred KiB.
  const std::string padding(100 * kMiB, 'a');
  httplib::Client client("127.0.0.1", host_->port());
  client.set_compress(true);
  client.set_read_timeout(20, 0);
  auto res = client.Post("/api/cmd/hm_log", {{"X-HM-Token", host_->token()}},
                         R"({"msg":"x","pad":")" + padding + R"("})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_LT(peak_growth(), 128 * kMiB);

  auto small = client.Post("/api/cmd/state_save", {{"X-HM-Token", host_->token()}},
                           R"({"key":"k","value":"packed"})", "application/json");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->status, 200);
  EXPECT_EQ(command("state_load", {{"key", "k"}})["value"], "packed");
}

TEST_F(ServeLimits, AnEndlessRequestHeadIsRefusedEarly) {
  struct Case {
    const char* name;
    std::string start;
    std::string piece;  // sent again and again
  };
  const Case cases[] = {
      {"one header line without end",
       request_start("GET /") + "X-Pad: ", std::string(64 * 1024, 'a')},
      {"header lines without end", request_start("GET /"),
       std::string(64 * 1024 / 8, 'x') + "\r\n"},
      {"a request line without end", "GET /", std::string(64 * 1024, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(host_->port());
    ASSERT_TRUE(connection.send(c.start));
    const std::uint64_t sent = connection.send_until_answered([&] { return c.piece; }, 64 * kMiB);
    const std::string answer = connection.read_until("\r\n\r\n", milliseconds(5000));
    EXPECT_EQ(status_of(answer), 431) << answer.substr(0, 200);
    EXPECT_LT(sent, 16 * kMiB);
  }
  EXPECT_LT(peak_growth(), 16 * kMiB);
  EXPECT_EQ(command("data_dir", Json::object())["ok"], true);
}

TEST_F(ServeLimits, EventStreamsPastTheCapAreRefusedAndCommandsStillAnswered) {
  const std::string open_stream = "GET /api/events?hmt=" + host_->token() +
                                  " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host_->port()) +
                                  "\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> streams;
  for (int i = 0; i < 40; ++i) {
    streams.push_back(std::make_unique<RawConnection>(host_->port()));
    ASSERT_TRUE(streams.back()->send(open_stream));
  }
  int open = 0;
  int refused = 0;
  for (auto& stream : streams) {
    const std::string answer = stream->read_until("\r\n\r\n", milliseconds(2000));
    if (status_of(answer) == 200) ++open;
    if (status_of(answer) == 503) {
      ++refused;
      EXPECT_NE(
          stream->read_until("streams", milliseconds(2000)).find("too many open event streams"),
          std::string::npos);
    }
  }
  EXPECT_EQ(open, 16);
  EXPECT_EQ(refused, 24);
  EXPECT_EQ(command("data_dir", Json::object())["ok"], true);

  // Streams that end give their places back (the host sees it at its next keep-alive).
  streams.clear();
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (status != 200 && std::chrono::steady_clock::now() < deadline) {
    RawConnection again(host_->port());
    ASSERT_TRUE(again.send(open_stream));
    status = status_of(again.read_until("\r\n\r\n", milliseconds(2000)));
    if (status != 200) std::this_thread::sleep_for(milliseconds(250));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(ServeLimits, ASecondHostCannotTakeTheSamePort) {
  // Another installation: its data folder is free, only the port is taken.
  auto [code, error] = ServedHost::run_to_end(
      HM_BINARY, root_ / "other", {"--serve", "--port", std::to_string(host_->port())}, 10000);
  EXPECT_EQ(code, 1);
  EXPECT_NE(error.find("无法在 127.0.0.1:" + std::to_string(host_->port()) + " 上监听"),
            std::string::npos)
      << error;
  EXPECT_EQ(command("data_dir", Json::object())["ok"], true);
}

}  // namespace
}  // namespace hm::testing

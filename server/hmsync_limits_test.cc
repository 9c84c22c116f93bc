// hmsync against clients that send too slowly, too much, too many or too many guesses: the limits
// hold before hmsync holds the bytes, and an honest client is answered meanwhile.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/test_folder.h"
#include "raw_connection.h"
#include "server/reply.h"
#include "server/testing/hostile_clients.h"
#include "server/testing/served_hmsync.h"

namespace hm::sync {
namespace {

using hm::testing::RawConnection;
using hm::testing::status_of;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;
using testing::HostileClients;
using testing::HostileCounts;

constexpr std::uint64_t kMiB = 1024 * 1024;
const std::string kApi = "/index.php/api/hm/";
constexpr const char* kPhone = "13812345678";

// 64 KiB of short, well-formed header lines.
std::string many_header_lines() {
  std::string lines;
  for (int i = 0; lines.size() < 64 * 1024; ++i) {
    lines += "X-Pad-" + std::to_string(i) + ": " + std::string(48, 'a') + "\r\n";
  }
  return lines;
}

class HmsyncLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    served_ = std::make_unique<testing::ServedHmsync>(
        HMSYNC_BINARY, "sqlite:" + (folder_.path() / "limits.db").string());
    auto registered = served_->client().Post(
        kApi + "register", R"({"phone":")" + std::string(kPhone) + R"(","password":"honest-1"})",
        "application/json");
    ASSERT_TRUE(registered);
    token_ = Json::parse(registered->body)["data"]["token"];
    peak_at_start_ = hm::testing::peak_memory_of(served_->process().pid());
  }

  // An honest client's pull and update check, each on a connection of its own: how long the
  // slower one took, or nothing when one was not answered within 5 s.
  std::optional<milliseconds> honest_round() const {
    const auto started = SteadyClock::now();
    httplib::Client client = served_->client();
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    client.set_keep_alive(false);
    auto pulled =
        client.Post(kApi + "pull", {{"X-Token", token_}}, R"({"since":0})", "application/json");
    if (!pulled || pulled->status != 200) return std::nullopt;
    auto manifest = client.Get("/index.php/admin/license.api/ver?channel=paid");
    if (!manifest) return std::nullopt;
    return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - started);
  }

  std::uint64_t peak_growth() const {
    return hm::testing::peak_memory_of(served_->process().pid()) - peak_at_start_;
  }

  hm::testing::TestFolder folder_;
  std::unique_ptr<testing::ServedHmsync> served_;
  std::string token_;
  std::uint64_t peak_at_start_ = 0;
};

TEST_F(HmsyncLimits, HonestClientsAreAnsweredWhileHostileOnesHoldConnections) {
  const std::pair<const char*, HostileCounts> cases[] = {
      {"40 slow heads", {.slow_heads = 40}},
      {"40 kept-alive hogs", {.kept_alive = 40}},
      {"100 idle connections", {.idle = 100}},
      {"all of them at once, with endless heads and guessers too",
       {.slow_heads = 40,
        .kept_alive = 40,
        .idle = 100,
        .big_heads = 4,
        .guessers = 40,
        .guessed_phone = kPhone}},
  };
  for (const auto& [name, counts] : cases) {
    SCOPED_TRACE(name);
    HostileClients hostile(served_->port(), counts);
    ASSERT_TRUE(hostile.wait_until_connected(milliseconds(5000)));
    milliseconds slowest{0};
    int rounds = 0;
    for (const auto until = SteadyClock::now() + milliseconds(2000); SteadyClock::now() < until;
         ++rounds) {
      auto took = honest_round();
      ASSERT_TRUE(took) << "an honest request went unanswered for 5 s";
      slowest = std::max(slowest, *took);
    }
    std::cout << name << ": " << rounds << " honest rounds, the slowest took " << slowest.count()
              << " ms" << std::endl;
    if (counts.kept_alive > 0) {
      EXPECT_GT(hostile.answered_to_hogs(), 0) << "the hogs were served too";
    }
  }
}

TEST_F(HmsyncLimits, AnEndlessRequestHeadIsRefusedEarly) {
  const std::string start = "GET /index.php/admin/license.api/ver HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
      {"one header line without end", {start + "X-Pad: ", std::string(64 * 1024, 'a')}},
      {"header lines without end", {start, many_header_lines()}},
      {"a request line without end", {"GET /", std::string(64 * 1024, 'a')}},
  };
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    const auto& [first, piece] = request;
    RawConnection connection(served_->port());
    ASSERT_TRUE(connection.send(first));
    const std::uint64_t sent = connection.send_until_answered([&] { return piece; }, 64 * kMiB);
    const std::string answer = connection.read_until("}", milliseconds(5000));
    EXPECT_EQ(status_of(answer), 431) << answer.substr(0, 200);
    EXPECT_NE(answer.find(R"("code":0)"), std::string::npos) << "answered as the protocol's JSON";
    EXPECT_LT(sent, 16 * kMiB);
  }
  EXPECT_LT(peak_growth(), 16 * kMiB);
  EXPECT_TRUE(honest_round());
}

TEST_F(HmsyncLimits, ParallelWrongPasswordsAreCheckedNoMoreOftenThanOneAfterAnother) {
  constexpr int kGuesses = 40;
  std::latch ready(kGuesses);
  std::vector<int> statuses(kGuesses, 0);
  std::vector<std::thread> guessers;
  for (int i = 0; i < kGuesses; ++i) {
    guessers.emplace_back([&, i] {
      httplib::Client client = served_->client();
      client.set_read_timeout(30, 0);
      const std::string body = R"({"phone":")" + std::string(kPhone) + R"(","password":"guess-)" +
                               std::to_string(i) + R"("})";
      ready.arrive_and_wait();
      auto res = client.Post(kApi + "login", body, "application/json");
      statuses[static_cast<std::size_t>(i)] = res ? res->status : -1;
    });
  }
  for (auto& guesser : guessers) guesser.join();
  // The same three that one guess after another gets before the first wait.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 403), 3);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), kGuesses - 3);
  EXPECT_TRUE(honest_round());
}

}  // namespace
}  // namespace hm::sync

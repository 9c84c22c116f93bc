#include "server/throttle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <latch>
#include <thread>

#include "server/testing/service_fixture.h"

namespace hm::sync {
namespace {

using testing::kStart;

TEST(WaitRule, GrowsFromTheFirstTryPastTheFreeOnesUpToItsCeiling) {
  struct Case {
    const WaitRule& rule;
    std::int64_t tries;
    std::int64_t wait;
  };
  const Case cases[] = {
      {kSignInPerAddress, 0, 0},
      {kSignInPerAddress, 2, 0},
      {kSignInPerAddress, 3, 1000},
      {kSignInPerAddress, 4, 2000},
      {kSignInPerAddress, 5, 4000},
      {kSignInPerAddress, 12, 512000},
      {kSignInPerAddress, 13, 900000},
      {kSignInPerAddress, 1000, 900000},
      {kSignInPerPhone, 10, 0},
      {kSignInPerPhone, 11, 1000},
      {kSignInPerPhone, 19, 256000},
      {kSignInPerPhone, 20, 300000},
      {kSignInPerPhone, 1'000'000, 300000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wait_after(c.rule, c.tries), c.wait) << c.tries << " of " << c.rule.free;
  }
}

TEST(AddressKey, CountsIpv4WholeAndIpv6ByItsNetwork) {
  const std::pair<const char*, const char*> cases[] = {
      {"203.0.113.9", "203.0.113.9"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"::ffff:203.0.113.9", "203.0.113.9"},
      {"::1", "::/64"},
      {"", ""},
      {"not an address", "not an address"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(address_key(address), key) << address;
}

constexpr const char* kOwner = "13912345678";

// The seconds a refusal asks to wait ("… 请 N 秒后再试"); 0 for any other reply.
std::int64_t seconds_asked(const Reply& reply) {
  if (reply.status != 429) return 0;
  const std::string msg = reply.body["msg"];
  return std::stoll(msg.substr(msg.find("请 ") + std::string_view("请 ").size()));
}

class ThrottleTest : public testing::ServiceTest {
 protected:
  Reply sign_in(const std::string& password, const std::string& client,
                const std::string& phone = kOwner) {
    return service_->call("login", Json{{"phone", phone}, {"password", password}}.dump(), "",
                          client);
  }
  Reply register_from(const std::string& client, const std::string& phone) {
    return service_->call("register", Json{{"phone", phone}, {"password", "secret1"}}.dump(), "",
                          client);
  }
};

TEST_P(ThrottleTest, ParallelGuessesAreCheckedNoMoreOftenThanOneAfterAnother) {
  sign_up(kOwner);
  // A second service on a store of its own stands for a second hmsync process.
  auto other_store = SyncStore::open(spec_);
  ASSERT_TRUE(other_store.ok()) << other_store.error();
  SyncService other(*other_store.value(), options());
  constexpr int kGuesses = 40;
  std::latch ready(kGuesses);
  std::vector<int> statuses(kGuesses);
  std::vector<std::thread> guessers;
  for (int i = 0; i < kGuesses; ++i) {
    guessers.emplace_back([&, i] {
      SyncService& service = i % 2 == 0 ? *service_ : other;
      const std::string body =
          Json{{"phone", kOwner}, {"password", "guess-" + std::to_string(i)}}.dump();
      ready.arrive_and_wait();
      statuses[static_cast<std::size_t>(i)] =
          service.call("login", body, "", "198.51.100.7").status;
    });
  }
  for (auto& guesser : guessers) guesser.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 403), 3);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), kGuesses - 3);
  EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_P(ThrottleTest, AStrangerAtOneAddressDoesNotKeepTheOwnerOutAtAnother) {
  sign_up(kOwner, "right-one");
  const std::string stranger = "198.51.100.7";
  const std::string home = "203.0.113.20";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sign_in("wrong", stranger).status, 403);
  EXPECT_EQ(sign_in("wrong", stranger).body["msg"], "登录失败次数太多，请 1 秒后再试");
  EXPECT_EQ(sign_in("right-one", home).body["code"], 1) << "the owner is not held back";

  // The stranger guesses for a day, once a minute.
  int checked = 0;
  for (int minute = 0; minute < 24 * 60 - 1; ++minute, now_ += 60 * 1000) {
    if (sign_in("wrong", stranger).status == 403) ++checked;
  }
  EXPECT_LT(checked, 12 + 24 * 4 + 1) << "one guess per 15 minutes once the waits are long";
  const Reply owner = sign_in("right-one", home);
  EXPECT_LE(seconds_asked(owner), 300) << "the owner waits 5 minutes at the most";
  now_ += seconds_asked(owner) * 1000;
  EXPECT_EQ(sign_in("right-one", home).body["code"], 1);
}

TEST_P(ThrottleTest, ManyAddressesTogetherMeetACeilingThatNeverHoldsTheOwnerLong) {
  sign_up(kOwner, "right-one");
  auto from = [](int i) { return "198.51.100." + std::to_string(i); };
  for (int i = 0; i < 11; ++i) EXPECT_EQ(sign_in("wrong", from(i)).status, 403) << i;
  EXPECT_EQ(sign_in("wrong", from(11)).body["msg"], "登录失败次数太多，请 1 秒后再试");
  EXPECT_EQ(sign_in("right-one", "203.0.113.20").status, 429) << "the ceiling holds for all";

  // However many addresses keep guessing, nobody waits more than 5 minutes.
  int address = 12;
  int checked = 0;
  for (int minute = 0; minute < 60; ++minute, now_ += 60 * 1000) {
    const Reply guess = sign_in("wrong", from(address++));
    if (guess.status == 403) ++checked;
    EXPECT_LE(seconds_asked(guess), 300) << guess.body.dump();
  }
  EXPECT_LT(checked, 20) << "not one guess a minute";
  const Reply owner = sign_in("right-one", "203.0.113.20");
  EXPECT_LE(seconds_asked(owner), 300);
  now_ += seconds_asked(owner) * 1000;
  EXPECT_EQ(sign_in("right-one", "203.0.113.20").body["code"], 1);
  EXPECT_EQ(sign_in("wrong", from(address)).status, 403) << "a success starts the count again";
}

TEST_P(ThrottleTest, UnknownPhonesTakeAsLongToRefuseAsKnownOnes) {
  // A cost high enough that hashing is all the work a sign-in does. The call runs on this thread,
  // so its CPU time is the work done, whatever else the machine runs; the two kinds of phone take
  // turns so that a slow stretch of the machine falls on both.
  ServiceOptions costly = options();
  costly.scrypt = ScryptCost{1u << 14, 8, 1};
  service_ = std::make_unique<SyncService>(*store_, costly);
  sign_up(kOwner);
  auto cpu_ms = [&](const std::string& phone) {
    now_ += 3600 * 1000;  // past any wait
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    const Reply reply = sign_in("wrong", "198.51.100.7", phone);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body["msg"], "手机号或密码不对");
    return (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  };
  std::vector<double> known_times, unknown_times;
  for (int i = 0; i < 7; ++i) {
    known_times.push_back(cpu_ms(kOwner));
    unknown_times.push_back(cpu_ms("13900000000"));
  }
  auto median = [](std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  const double known = median(known_times);
  const double unknown = median(unknown_times);
  EXPECT_LT(known, 2 * unknown) << known << " ms against " << unknown << " ms";
  EXPECT_LT(unknown, 2 * known) << unknown << " ms against " << known << " ms";
}

TEST_P(ThrottleTest, RegistrationsAreLimitedPerAddressAndHour) {
  ServiceOptions options = this->options();
  options.registrations_per_hour = 3;
  service_ = std::make_unique<SyncService>(*store_, options);
  const std::string office = "198.51.100.7";
  EXPECT_EQ(register_from(office, "13900000001").body["code"], 1);
  EXPECT_EQ(register_from(office, "13900000001").body["msg"], "这个手机号已经注册过了，直接登录吧");
  now_ += 10 * 60 * 1000;
  EXPECT_EQ(register_from(office, "13900000002").body["code"], 1);
  const Reply refused = register_from(office, "13900000003");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["msg"], "注册太频繁，请 3000 秒后再试");
  EXPECT_EQ(register_from(office, "13900000001").status, 429) << "no more hints of who is there";
  EXPECT_EQ(register_from("203.0.113.20", "13900000003").body["code"], 1);
  now_ += 50 * 60 * 1000;
  EXPECT_EQ(register_from(office, "13900000004").body["code"], 1) << "a new hour";
}

TEST_P(ThrottleTest, KeepsItsCountsInTheStoreAndForgetsThemAfterADay) {
  sign_up(kOwner);
  for (int i = 0; i < 3; ++i) sign_in("wrong", "198.51.100.7");
  auto rows = query("SELECT name, tries FROM throttles WHERE name LIKE 'login%' ORDER BY name");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "login 13912345678");
  EXPECT_EQ(rows[1][0], "login 13912345678 198.51.100.7");
  EXPECT_EQ(rows[1][1], "3");
  EXPECT_EQ(sign_in("wrong", "198.51.100.7").status, 429);

  now_ += 24 * 3600 * 1000ll + 1;
  EXPECT_EQ(sign_in("secret1", "203.0.113.20").body["code"], 1);
  EXPECT_TRUE(query("SELECT name FROM throttles WHERE name LIKE 'login%'").empty())
      << "the day-old counters went, the owner's success cleared the rest";
}

INSTANTIATE_TEST_SUITE_P(Stores, ThrottleTest,
                         ::testing::Values(Dialect::kSqlite, Dialect::kPostgres),
                         testing::store_name);

}  // namespace
}  // namespace hm::sync

#include "server/sql.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace hm::sync {
namespace {

// A connection that runs nothing; the pool only moves it around.
class IdleConnection final : public SqlConnection {
 public:
  explicit IdleConnection(bool healthy = true) : healthy_(healthy) {}
  Dialect dialect() const override { return Dialect::kSqlite; }
  Result<SqlRows> run(std::string_view, std::span<const SqlValue>) override { return SqlRows{}; }
  Result<void> run_script(std::string_view) override { return {}; }
  std::string_view begin_statement() const override { return "BEGIN"; }
  bool healthy() const override { return healthy_; }

 private:
  bool healthy_;
};

TEST(ConnectionPool, ABurstWaitsForTheConnectionsItHasInsteadOfOpeningMore) {
  std::atomic<int> opened{0};
  ConnectionPool pool(
      [&]() -> Result<std::unique_ptr<SqlConnection>> {
        ++opened;
        return std::unique_ptr<SqlConnection>(std::make_unique<IdleConnection>());
      },
      3);
  std::atomic<int> leased{0}, most{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 24; ++i) {
    callers.emplace_back([&] {
      for (int n = 0; n < 50; ++n) {
        auto lease = pool.lease();
        ASSERT_TRUE(lease) << lease.error();
        const int now = ++leased;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        --leased;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_LE(most.load(), 3);
  EXPECT_LE(opened.load(), 3);
}

TEST(ConnectionPool, AWaitThatOutlastsItsLimitFailsAndABrokenConnectionMakesRoom) {
  std::atomic<int> opened{0};
  bool next_healthy = false;
  ConnectionPool pool(
      [&]() -> Result<std::unique_ptr<SqlConnection>> {
        ++opened;
        return std::unique_ptr<SqlConnection>(std::make_unique<IdleConnection>(next_healthy));
      },
      1, std::chrono::milliseconds(50));
  {
    auto held = pool.lease();
    ASSERT_TRUE(held);
    auto waiting = pool.lease();
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error(), "数据库太忙，稍后再试");
  }
  // The broken connection was dropped on its return, so the next lease opens a new one.
  next_healthy = true;
  auto fresh = pool.lease();
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(opened.load(), 2);
}

TEST(ConnectionPool, AFailedOpenGivesItsPlaceBack) {
  int attempts = 0;
  ConnectionPool pool(
      [&]() -> Result<std::unique_ptr<SqlConnection>> {
        if (++attempts == 1) return Failure{"connection refused"};
        return std::unique_ptr<SqlConnection>(std::make_unique<IdleConnection>());
      },
      1, std::chrono::milliseconds(50));
  auto failed = pool.lease();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "connection refused");
  auto second = pool.lease();
  EXPECT_TRUE(second) << second.error();
}

}  // namespace
}  // namespace hm::sync

#include "core/event_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace hm {
namespace {

// Broadcasters, steady subscribers and subscribers that come and go, all at once.
TEST(EventBus, EverySubscriberSeesEachBroadcastOnceAndInOrderWhileOthersComeAndGo) {
  constexpr int kBroadcasters = 4;
  constexpr int kEvents = 500;
  constexpr int kSteady = 3;
  EventBus bus;

  struct Steady {
    std::mutex mutex;
    std::vector<int> last = std::vector<int>(kBroadcasters, -1);
    int received = 0;
    bool out_of_order = false;
  };
  std::vector<Steady> steady(kSteady);
  std::vector<std::uint64_t> ids;
  for (auto& s : steady) {
    ids.push_back(bus.subscribe([&s](const std::string& name, const nlohmann::ordered_json& p) {
      std::lock_guard lock(s.mutex);
      const int from = std::stoi(name);
      if (p.get<int>() != s.last[from] + 1) s.out_of_order = true;
      s.last[from] = p.get<int>();
      ++s.received;
    }));
  }

  std::atomic<bool> done{false};
  std::atomic<int> churned{0};
  std::thread churn([&] {
    while (!done) {
      auto id = bus.subscribe([&](const std::string&, const nlohmann::ordered_json&) {});
      bus.unsubscribe(id);
      ++churned;
    }
  });
  std::vector<std::thread> broadcasters;
  for (int b = 0; b < kBroadcasters; ++b) {
    broadcasters.emplace_back([&, b] {
      for (int n = 0; n < kEvents; ++n) bus.broadcast(std::to_string(b), n);
    });
  }
  for (auto& t : broadcasters) t.join();
  done = true;
  churn.join();

  for (auto& s : steady) {
    EXPECT_EQ(s.received, kBroadcasters * kEvents);
    EXPECT_FALSE(s.out_of_order);
  }
  EXPECT_GT(churned, 0);

  // After unsubscribing, later broadcasts no longer reach the sink.
  for (auto id : ids) bus.unsubscribe(id);
  bus.broadcast("0", kEvents);
  for (auto& s : steady) EXPECT_EQ(s.received, kBroadcasters * kEvents);
}

}  // namespace
}  // namespace hm

#include "server/throttle.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace hm::sync {

namespace {

constexpr std::int64_t kForgetEveryMs = 60 * 1000;

std::vector<std::string> sign_in_counters(const std::string& phone, std::string_view address) {
  return {"login " + phone + " " + address_key(address), "login " + phone};
}

// How long a sign-in counter still waits at `now`; one that is old enough counts as none.
std::int64_t still_waiting(const WaitRule& rule, Counter& counter, std::int64_t now) {
  if (now - counter.stamp >= kForgetAfterMs) counter = Counter{};
  return counter.stamp + wait_after(rule, counter.tries) - now;
}

}  // namespace

std::int64_t wait_after(const WaitRule& rule, std::int64_t tries) {
  if (tries <= rule.free) return 0;
  const std::int64_t doublings = tries - rule.free - 1;
  if (doublings >= 40) return rule.max_wait_ms;
  return std::min(rule.max_wait_ms, rule.first_wait_ms << doublings);
}

std::string address_key(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return text;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return text;
  char shown[INET6_ADDRSTRLEN] = "";
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, v6.s6_addr + 12, 4);
    return ::inet_ntop(AF_INET, &v4, shown, sizeof shown) ? shown : text;
  }
  std::memset(v6.s6_addr + 8, 0, 8);
  return ::inet_ntop(AF_INET6, &v6, shown, sizeof shown) ? std::string(shown) + "/64" : text;
}

Result<std::int64_t> Throttle::take_sign_in(const std::string& phone, std::string_view address,
                                            std::int64_t now) {
  if (auto r = forget_old(now); !r) return Failure{r.error()};
  std::int64_t wait = 0;
  auto changed =
      store_.change_counters(sign_in_counters(phone, address), [&](std::vector<Counter>& counters) {
        Counter& per_address = counters[0];
        Counter& per_phone = counters[1];
        wait = std::max(still_waiting(kSignInPerAddress, per_address, now),
                        still_waiting(kSignInPerPhone, per_phone, now));
        if (wait > 0) return;
        for (Counter* counter : {&per_address, &per_phone}) *counter = {counter->tries + 1, now};
      });
  if (!changed) return Failure{changed.error()};
  return std::max<std::int64_t>(wait, 0);
}

Result<void> Throttle::sign_in_succeeded(const std::string& phone, std::string_view address) {
  return store_.change_counters(sign_in_counters(phone, address),
                                [](std::vector<Counter>& counters) {
                                  for (Counter& counter : counters) counter = Counter{};
                                });
}

Result<std::int64_t> Throttle::take_registration(std::string_view address, std::int64_t now) {
  if (auto r = forget_old(now); !r) return Failure{r.error()};
  std::int64_t wait = 0;
  // The counter's stamp is the start of its hour.
  auto changed = store_.change_counters({"register " + address_key(address)},
                                        [&](std::vector<Counter>& counters) {
                                          Counter& hour = counters[0];
                                          if (now - hour.stamp >= kRegistrationWindowMs)
                                            hour = Counter{0, now};
                                          if (hour.tries >= registrations_per_hour_) {
                                            wait = hour.stamp + kRegistrationWindowMs - now;
                                            return;
                                          }
                                          ++hour.tries;
                                        });
  if (!changed) return Failure{changed.error()};
  return wait;
}

Result<void> Throttle::forget_old(std::int64_t now) {
  std::int64_t last = last_forgotten_;
  if (now - last < kForgetEveryMs || !last_forgotten_.compare_exchange_strong(last, now)) {
    return {};
  }
  return store_.forget_counters(now - kForgetAfterMs);
}

}  // namespace hm::sync

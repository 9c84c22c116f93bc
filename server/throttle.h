#pragma once

// How often a client may try to sign in or register. The counters live in the store, and each
// try is checked and counted in one step before any password is hashed, so parallel requests
// and several hmsync processes on one database share them.
//
// Sign-in tries are counted twice, and a success clears both:
//   - per phone number and client address, steeply (kSignInPerAddress): whoever guesses from one
//     address gets three tries, then waits 1 s, 2 s, 4 s … up to 15 minutes between tries;
//   - per phone number alone, more gently (kSignInPerPhone): eleven tries, then 1 s … up to
//     5 minutes. This bounds what many addresses together get.
// The owner, at an address of their own, meets only the second. A stranger at one address cannot
// raise it far, since the first rule spaces the stranger's tries out to one per 15 minutes, and
// even an attack from many addresses never keeps the owner waiting more than 5 minutes. One
// count per phone alone would let any stranger lock the owner out; one per address alone would
// let many addresses guess without bound.
//
// Registrations are counted per client address: at most a set number per hour.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "server/sync_store.h"

namespace hm::sync {

// Tries beyond `free` wait first_wait_ms, twice as long after each further try, up to max_wait_ms.
struct WaitRule {
  std::int64_t free;
  std::int64_t first_wait_ms;
  std::int64_t max_wait_ms;
};
inline constexpr WaitRule kSignInPerAddress{2, 1000, 15 * 60 * 1000};
inline constexpr WaitRule kSignInPerPhone{10, 1000, 5 * 60 * 1000};

// How long a counter of `tries` waits after its last try.
std::int64_t wait_after(const WaitRule& rule, std::int64_t tries);

// A sign-in counter whose last try is this old starts again from nothing.
inline constexpr std::int64_t kForgetAfterMs = 24 * 3600 * 1000ll;
inline constexpr std::int64_t kRegistrationWindowMs = 3600 * 1000ll;

// The part of a client's address that its tries are counted under: an IPv4 address whole, an
// IPv6 address by its /64 network (what one subscriber commonly holds whole), an IPv4 address in
// IPv6 form as IPv4; any other text as it is.
std::string address_key(std::string_view address);

class Throttle {
 public:
  Throttle(SyncStore& store, std::int64_t registrations_per_hour)
      : store_(store), registrations_per_hour_(registrations_per_hour) {}

  // Counts a sign-in try of `phone` from `address` at `now`, unless a counter says wait: answers
  // 0 when the try may go ahead (it counts as a failure until sign_in_succeeded), else the
  // milliseconds to wait.
  Result<std::int64_t> take_sign_in(const std::string& phone, std::string_view address,
                                    std::int64_t now);
  Result<void> sign_in_succeeded(const std::string& phone, std::string_view address);

  // Counts a registration from `address` at `now` unless the address has had its share of the
  // hour: 0 then, else the milliseconds until its hour ends.
  Result<std::int64_t> take_registration(std::string_view address, std::int64_t now);

 private:
  // Removes counters nobody has touched for a day, at most once a minute.
  Result<void> forget_old(std::int64_t now);

  SyncStore& store_;
  const std::int64_t registrations_per_hour_;
  std::atomic<std::int64_t> last_forgotten_{0};
};

}  // namespace hm::sync

#pragma once

// The account and sync protocol, apart from HTTP: one call per action, from the action name, the
// request body and the "X-Token" header to a reply. Every record is read and written under the
// account that the token belongs to, so no request reaches another account's records.
// Thread-safe: calls run on the server's worker threads at once.

#include <cstdint>
#include <functional>
#include <semaphore>
#include <string>
#include <string_view>

#include "server/reply.h"
#include "server/secrets.h"
#include "server/sync_store.h"
#include "server/throttle.h"

namespace hm::sync {

struct ServiceOptions {
  std::function<std::int64_t()> clock;          // epoch milliseconds; the system clock when empty
  std::function<void(const std::string&)> log;  // one line for the operator; stderr when empty
  ScryptCost scrypt = kDefaultScryptCost;
  std::int64_t token_lifetime_ms = 90ll * 24 * 3600 * 1000;
  std::int64_t registrations_per_hour = 10;  // per client address; see throttle.h
};

// 11 digits, the first 1 and the second 3 to 9.
bool valid_phone(std::string_view phone);

class SyncService {
 public:
  SyncService(SyncStore& store, ServiceOptions options);

  // `client` is the address the request came from, which the sign-in and registration throttles
  // count tries under.
  Reply call(std::string_view action, std::string_view body, std::string_view token,
             std::string_view client = {});

 private:
  struct Context {
    const Json& body;
    std::string_view token;
    std::string_view client;
    const Account* account;  // set for the actions that need a signed-in account
  };
  using Handler = Reply (SyncService::*)(const Context&);

  Reply sign_up(const Context& c);
  Reply sign_in(const Context& c);
  Reply sign_out(const Context& c);
  Reply profile(const Context& c);
  Reply rename(const Context& c);
  Reply save(const Context& c);
  Reply remove(const Context& c);
  Reply pull(const Context& c);

  Reply issue_token(const Account& account);
  Reply trouble(const std::string& what);
  std::int64_t now() const;

  SyncStore& store_;
  ServiceOptions options_;
  Throttle throttle_;
  // What a sign-in with an unknown phone number checks its password against, so that it costs
  // as much as one with a known number: a hash of a random password at the current cost.
  std::string stand_in_hash_;
  // scrypt takes 32 MiB per hash: at most this many run at once, whatever the number of workers.
  std::counting_semaphore<> hashing_{4};
};

}  // namespace hm::sync

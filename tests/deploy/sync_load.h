#pragma once

// Test and bench support: many accounts saving and pulling through a deployment at once, as the
// program's clients do, with a process killed and started again on the way; every request that
// fails is sent again until it succeeds. At the end every record of every account is pulled and
// compared with the last version its client saved: none may be missing, older, or another's.
//
// Each client thread owns the accounts whose number leaves its own remainder, and saves their
// records one request at a time, so the last version of each record is known exactly.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/deploy/deployment.h"

namespace hm::deploy {

// Makes `count` accounts straight in `store`, each with a login token, and answers the tokens.
// Every account gets the same password hash: registering 10,000 accounts through the service
// would spend the run in scrypt (the bench measures sign-ins on their own).
std::vector<std::string> seed_accounts(const std::string& store, int count,
                                       const std::string& password_hash);
// The phone number of seeded account `index`.
std::string seeded_phone(int index);

struct LoadPlan {
  int records_per_account = 10;
  int clients = 32;
  std::chrono::milliseconds duration{10'000};
  int pull_every = 10;  // one request in this many is a pull of the account
  // The process killed (SIGKILL) a third into the run and started again `down_for` later.
  std::optional<int> kill_process;
  std::chrono::milliseconds down_for{1000};
};

// Where client `client` sends its requests; `attempt` counts its connections so far, so a
// client may move to another address after a failure.
using ClientMaker = std::function<httplib::Client(int client, int attempt)>;

struct LoadFigures {
  double seconds = 0;
  long saves = 0;
  long pulls = 0;
  long retried = 0;   // failed requests that were sent again
  long given_up = 0;  // requests still failing when the run's grace ended
  // From the first try to the success, sorted.
  std::vector<double> save_ms;
  std::vector<double> pull_ms;
  double restart_ms = 0;  // the killed process's start, until it served again
};

struct CheckFigures {
  long accounts = 0;
  long records = 0;  // records found as expected
  long lost = 0;     // missing, or an older version than the last one saved
  long mixed = 0;    // a record that belongs to another account, or that was never saved
  std::vector<std::string> problems;  // the first few, for the failure message
};

class SyncLoad {
 public:
  explicit SyncLoad(std::vector<std::string> tokens, LoadPlan plan);

  LoadFigures run(Deployment& deployment, const ClientMaker& client_for);
  // Pulls every account (through `client_for`) and compares it with what was saved.
  CheckFigures check(const ClientMaker& client_for, int clients = 16) const;

 private:
  std::vector<std::string> tokens_;
  LoadPlan plan_;
  // The last version saved of each record of each account; 0 for none, -1 when the last save
  // never succeeded (either version may then be stored).
  std::vector<std::vector<int>> versions_;
};

// The value at fraction `p` (0 … 1) of sorted figures; 0 for none.
double percentile(const std::vector<double>& sorted, double p);

}  // namespace hm::deploy

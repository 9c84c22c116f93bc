#include "tests/deploy/sync_load.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "server/secrets.h"
#include "server/sync_store.h"

namespace hm::deploy {

using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const std::string kApi = "/index.php/api/hm/";
// Requests still failing this long after the run's end are given up.
constexpr auto kGrace = 20s;
constexpr std::int64_t kTokenLifetimeMs = 24 * 3600 * 1000ll;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double milliseconds_since(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

std::string record_id(int record) { return "task_" + std::to_string(record); }

// Version `version` of record `record` of account `account`: what the save sends as data.
Json task_data(int account, int record, int version) {
  return Json{{"id", record_id(record)},
              {"project_id", ""},
              {"group_id", ""},
              {"title", "整理第 " + std::to_string(record) + " 份周报，第 " +
                            std::to_string(version) + " 次改"},
              {"note", "account " + std::to_string(account)},
              {"status", version % 3 == 0 ? "done" : "todo"},
              {"priority", 2},
              {"is_top3", false},
              {"plan_date", "2026-03-05"},
              {"estimate_min", 30},
              {"spent_min", version},
              {"postpone_count", 0},
              {"done_at", nullptr},
              {"subtasks", Json::array({{{"id", "sub_1"}, {"title", "收数字"}, {"done", false}}})}};
}

std::unique_ptr<httplib::Client> connect(const ClientMaker& client_for, int client, int attempt) {
  auto made = std::make_unique<httplib::Client>(client_for(client, attempt));
  made->set_keep_alive(true);
  made->set_tcp_nodelay(true);
  made->set_connection_timeout(5, 0);
  made->set_read_timeout(30, 0);
  made->set_write_timeout(30, 0);
  return made;
}

// A reply of code 1: the body, parsed; nothing for any failure.
std::optional<Json> succeeded(const httplib::Result& result) {
  if (!result || result->status != 200) return std::nullopt;
  Json body = Json::parse(result->body, nullptr, false);
  if (!body.is_object() || body["code"] != 1) return std::nullopt;
  return body;
}

struct ClientFigures {
  long saves = 0;
  long pulls = 0;
  long retried = 0;
  long given_up = 0;
  std::vector<double> save_ms;
  std::vector<double> pull_ms;
};

}  // namespace

std::string seeded_phone(int index) {
  std::string digits = std::to_string(index);
  return "1300" + std::string(7 - std::min<std::size_t>(7, digits.size()), '0') + digits;
}

std::vector<std::string> seed_accounts(const std::string& store, int count,
                                       const std::string& password_hash) {
  auto opened = hm::sync::SyncStore::open(store);
  if (!opened) throw std::runtime_error("cannot open the store: " + opened.error());
  hm::sync::SyncStore& s = *opened.value();
  std::vector<std::string> tokens(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::mutex failure_mutex;
  std::string failure;
  std::vector<std::thread> workers;
  for (int t = 0; t < 16; ++t) {
    workers.emplace_back([&] {
      for (int i; (i = next++) < count;) {
        auto token = hm::sync::new_token();
        auto account = s.create_account(seeded_phone(i), "", password_hash, now_ms());
        Result<void> added =
            token && account && account.value()
                ? s.add_token(hm::sync::sha256_hex(token.value()), account.value()->id, now_ms(),
                              now_ms() + kTokenLifetimeMs)
                : Result<void>(Failure{"the account was not made"});
        if (!added) {
          std::lock_guard lock(failure_mutex);
          failure = added.error();
          return;
        }
        tokens[static_cast<std::size_t>(i)] = token.value();
      }
    });
  }
  for (auto& w : workers) w.join();
  if (!failure.empty()) throw std::runtime_error("cannot seed the accounts: " + failure);
  return tokens;
}

SyncLoad::SyncLoad(std::vector<std::string> tokens, LoadPlan plan)
    : tokens_(std::move(tokens)),
      plan_(plan),
      versions_(tokens_.size(),
                std::vector<int>(static_cast<std::size_t>(plan.records_per_account))) {}

LoadFigures SyncLoad::run(Deployment& deployment, const ClientMaker& client_for) {
  const auto start = SteadyClock::now();
  const auto stop_at = start + plan_.duration;
  const auto give_up_at = stop_at + kGrace;
  std::vector<ClientFigures> figures(static_cast<std::size_t>(plan_.clients));

  auto run_client = [&](int c) {
    ClientFigures& mine = figures[static_cast<std::size_t>(c)];
    std::vector<int> accounts;
    for (int a = c; a < static_cast<int>(tokens_.size()); a += plan_.clients) accounts.push_back(a);
    if (accounts.empty()) return;
    int attempt = 0;
    auto client = connect(client_for, c, attempt);
    std::mt19937 random(static_cast<unsigned>(c) + 1);
    for (std::size_t turn = 0; SteadyClock::now() < stop_at; ++turn) {
      const int a = accounts[turn % accounts.size()];
      const httplib::Headers headers = {{"X-Token", tokens_[static_cast<std::size_t>(a)]}};
      const bool pull = random() % static_cast<unsigned>(plan_.pull_every) == 0;
      const int k = static_cast<int>(random() % static_cast<unsigned>(plan_.records_per_account));
      int& version = versions_[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)];
      const int next_version = std::abs(version) + 1;
      const std::string body =
          pull ? std::string(R"({"since":0})")
               : Json{{"type", "task"}, {"data", task_data(a, k, next_version)}}.dump();
      const std::string path = kApi + (pull ? "pull" : "save");

      const auto sent = SteadyClock::now();
      const bool done = [&] {
        for (auto pause = 10ms;; pause = std::min(pause * 2, std::chrono::milliseconds(200))) {
          if (succeeded(client->Post(path, headers, body, "application/json"))) return true;
          if (SteadyClock::now() >= give_up_at) return false;
          ++mine.retried;
          // A client's backoff before it sends the same request again, on a new connection.
          std::this_thread::sleep_for(pause);
          client = connect(client_for, c, ++attempt);
        }
      }();
      if (!done) ++mine.given_up;
      if (pull) {
        mine.pulls += done;
        if (done) mine.pull_ms.push_back(milliseconds_since(sent));
      } else {
        mine.saves += done;
        if (done) mine.save_ms.push_back(milliseconds_since(sent));
        version = done ? next_version : -next_version;
      }
    }
  };

  std::vector<std::thread> clients;
  for (int c = 0; c < plan_.clients; ++c) clients.emplace_back(run_client, c);
  LoadFigures result;
  if (plan_.kill_process) {
    // The crash is scheduled into the run; the clients meanwhile find out the way clients do.
    std::this_thread::sleep_until(start + plan_.duration / 3);
    deployment.kill(*plan_.kill_process);
    std::this_thread::sleep_for(plan_.down_for);
    const auto restarting = SteadyClock::now();
    deployment.restart(*plan_.kill_process);
    result.restart_ms = milliseconds_since(restarting);
  }
  for (auto& c : clients) c.join();
  result.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();

  for (auto& f : figures) {
    result.saves += f.saves;
    result.pulls += f.pulls;
    result.retried += f.retried;
    result.given_up += f.given_up;
    result.save_ms.insert(result.save_ms.end(), f.save_ms.begin(), f.save_ms.end());
    result.pull_ms.insert(result.pull_ms.end(), f.pull_ms.begin(), f.pull_ms.end());
  }
  std::sort(result.save_ms.begin(), result.save_ms.end());
  std::sort(result.pull_ms.begin(), result.pull_ms.end());
  return result;
}

CheckFigures SyncLoad::check(const ClientMaker& client_for, int clients) const {
  std::vector<CheckFigures> figures(static_cast<std::size_t>(clients));
  auto check_accounts = [&](int c) {
    CheckFigures& mine = figures[static_cast<std::size_t>(c)];
    auto problem = [&](int a, const std::string& what) {
      if (mine.problems.size() < 5)
        mine.problems.push_back("account " + std::to_string(a) + ": " + what);
    };
    auto client = connect(client_for, c, 0);
    for (int a = c; a < static_cast<int>(tokens_.size()); a += clients) {
      ++mine.accounts;
      const auto& expected = versions_[static_cast<std::size_t>(a)];
      std::optional<Json> pulled;
      for (int attempt = 1; !pulled && attempt <= 5; ++attempt) {
        pulled = succeeded(client->Post(kApi + "pull",
                                        {{"X-Token", tokens_[static_cast<std::size_t>(a)]}},
                                        R"({"since":0})", "application/json"));
        if (!pulled) client = connect(client_for, c, attempt);
      }
      if (!pulled) {
        ++mine.lost;
        problem(a, "the pull failed");
        continue;
      }
      const Json& result = (*pulled)["data"]["data"];
      for (const auto& [key, records] : result.items()) {
        if (key == "tasks" || records.empty()) continue;
        mine.mixed += static_cast<long>(records.size());
        problem(a, "records it never saved: " + records.dump());
      }
      std::vector<bool> seen(expected.size(), false);
      for (Json record : result["tasks"]) {
        const std::string id = record.value("id", "");
        int k = -1;
        for (std::size_t i = 0; i < expected.size(); ++i)
          if (id == record_id(static_cast<int>(i))) k = static_cast<int>(i);
        if (k < 0 || expected[static_cast<std::size_t>(k)] == 0 || record.value("deleted", false)) {
          ++mine.mixed;
          problem(a, "a record it never saved: " + record.dump());
          continue;
        }
        seen[static_cast<std::size_t>(k)] = true;
        const int last = expected[static_cast<std::size_t>(k)];
        record.erase("create_time");
        record.erase("update_time");
        record.erase("deleted");
        // The last version; after a save that never succeeded, the one before may be there.
        const bool as_saved = record == task_data(a, k, std::abs(last)) ||
                              (last < 0 && -last > 1 && record == task_data(a, k, -last - 1));
        if (as_saved) {
          ++mine.records;
        } else if (record.value("note", "") == "account " + std::to_string(a)) {
          ++mine.lost;
          problem(a, "version " + std::to_string(std::abs(last)) + " is " + record.dump());
        } else {
          ++mine.mixed;
          problem(a, "another account's record: " + record.dump());
        }
      }
      for (std::size_t k = 0; k < expected.size(); ++k) {
        // A record whose first save never succeeded may be missing.
        if (seen[k] || expected[k] == 0 || expected[k] == -1) continue;
        ++mine.lost;
        problem(a, record_id(static_cast<int>(k)) + " is missing");
      }
    }
  };
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) threads.emplace_back(check_accounts, c);
  for (auto& t : threads) t.join();

  CheckFigures total;
  for (auto& f : figures) {
    total.accounts += f.accounts;
    total.records += f.records;
    total.lost += f.lost;
    total.mixed += f.mixed;
    for (auto& p : f.problems)
      if (total.problems.size() < 10) total.problems.push_back(p);
  }
  return total;
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

}  // namespace hm::deploy

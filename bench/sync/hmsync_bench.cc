// hmsync under a loopback load, on SQLite and on PostgreSQL: saves per second for 100 accounts
// with 1,000 records each (p50 and p99 latency of a save), and one pull of 10,000 records.
// Every request goes to 127.0.0.1; the load is bounded in count and in time (each store's save
// phase stops after kSaveBudget whatever it reached). Prints figures only.
//
//   ./build/bench/sync/hmsync_bench [--accounts N] [--records N] [--threads N] [--pull N]
//   ./build/bench/sync/hmsync_bench --quick   (a few of everything: only whether it still works)
//
// It ends with code 1 when a request failed, so a broken service or bench does not pass unseen.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/test_folder.h"
#include "server/testing/child_process.h"
#include "server/testing/postgres_cluster.h"

namespace {

using namespace std::chrono;
using hm::sync::testing::ChildProcess;
using hm::sync::testing::command;
using hm::sync::testing::PostgresCluster;
using Json = nlohmann::json;

constexpr auto kSaveBudget = seconds(90);

struct Options {
  int accounts = 100;
  int records = 1000;
  int threads = 8;
  int pull = 10'000;  // records of the account pulled whole
};

const std::string kApi = "/index.php/api/hm/";

std::string task_record(int account, int i) {
  return Json{
      {"type", "task"},
      {"data",
       {{"id", "t_" + std::to_string(account) + "_" + std::to_string(i)},
        {"project_id", "p_1"},
        {"group_id", ""},
        {"title", "整理第 " + std::to_string(i) + " 份周报的数据"},
        {"note", "先看上周的数字，再补上这周的会议记录"},
        {"status", "todo"},
        {"priority", 2},
        {"is_top3", false},
        {"plan_date", "2026-03-05"},
        {"estimate_min", 30},
        {"spent_min", 12.5},
        {"postpone_count", 0},
        {"done_at", nullptr},
        {"subtasks", Json::array({{{"id", "sub_1"}, {"title", "收数字"}, {"done", false}}})}}}}
      .dump();
}

struct Service {
  std::unique_ptr<ChildProcess> process;
  int port = 0;
};

Service start_service(const std::string& store) {
  Service s;
  s.process = std::make_unique<ChildProcess>(
      command({HMSYNC_BINARY, "serve", "--port", "0", "--store", store,
               // Every bench account registers from 127.0.0.1.
               "--registrations-per-hour", "100000"}));
  auto url = s.process->wait_for_line("HMSYNC_URL=", seconds(20));
  if (!url) {
    std::fprintf(stderr, "hmsync did not start: %s\n", s.process->err().c_str());
    std::exit(1);
  }
  s.port = std::stoi(url->substr(url->rfind(':') + 1));
  return s;
}

std::string sign_up(httplib::Client& client, const std::string& phone) {
  auto r =
      client.Post(kApi + "register", Json{{"phone", phone}, {"password", "bench-secret"}}.dump(),
                  "application/json");
  if (!r || r->status != 200) return "";
  return Json::parse(r->body)["data"]["token"].get<std::string>();
}

double percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

// Answers whether every request was answered as it should be.
bool run_store(const char* name, const std::string& store, const Options& o) {
  Service service = start_service(store);

  // Accounts, registered in parallel (each registration hashes a password with scrypt).
  std::vector<std::string> tokens(static_cast<std::size_t>(o.accounts));
  auto signup_start = steady_clock::now();
  {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < o.threads; ++t) {
      workers.emplace_back([&] {
        httplib::Client client("127.0.0.1", service.port);
        for (int a; (a = next++) < o.accounts;)
          tokens[static_cast<std::size_t>(a)] =
              sign_up(client, "139" + std::to_string(10000000 + a));
      });
    }
    for (auto& w : workers) w.join();
  }
  const double signup_s = duration<double>(steady_clock::now() - signup_start).count();

  // Saves: each thread takes whole accounts and saves their records one after another.
  std::vector<double> latencies;
  std::mutex latencies_mutex;
  std::atomic<int> next_account{0};
  std::atomic<long> failed{0};
  const auto deadline = steady_clock::now() + kSaveBudget;
  auto save_start = steady_clock::now();
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < o.threads; ++t) {
      workers.emplace_back([&] {
        httplib::Client client("127.0.0.1", service.port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        std::vector<double> mine;
        for (int a; (a = next_account++) < o.accounts && steady_clock::now() < deadline;) {
          httplib::Headers headers = {{"X-Token", tokens[static_cast<std::size_t>(a)]}};
          for (int i = 0; i < o.records && steady_clock::now() < deadline; ++i) {
            const std::string body = task_record(a, i);
            auto sent = steady_clock::now();
            auto r = client.Post(kApi + "save", headers, body, "application/json");
            mine.push_back(duration<double, std::milli>(steady_clock::now() - sent).count());
            if (!r || r->status != 200) ++failed;
          }
        }
        std::lock_guard lock(latencies_mutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
    }
    for (auto& w : workers) w.join();
  }
  const double save_s = duration<double>(steady_clock::now() - save_start).count();
  std::sort(latencies.begin(), latencies.end());

  // One account with 10,000 records, pulled whole once.
  httplib::Client client("127.0.0.1", service.port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(60, 0);
  const std::string puller = sign_up(client, "13799999999");
  httplib::Headers headers = {{"X-Token", puller}};
  for (int i = 0; i < o.pull; ++i) {
    auto r = client.Post(kApi + "save", headers, task_record(-1, i), "application/json");
    if (!r || r->status != 200) ++failed;
  }
  auto pull_start = steady_clock::now();
  auto pulled = client.Post(kApi + "pull", headers, R"({"since":0})", "application/json");
  const double pull_ms = duration<double, std::milli>(steady_clock::now() - pull_start).count();
  std::size_t pulled_tasks = 0;
  if (pulled && pulled->status == 200)
    pulled_tasks = Json::parse(pulled->body)["data"]["data"]["tasks"].size();

  std::printf("%-10s  %d accounts registered in %.1f s\n", name, o.accounts, signup_s);
  std::printf("%-10s  %zu saves in %.1f s (%s): %.0f saves/s with %d clients, %ld failed\n", name,
              latencies.size(), save_s,
              latencies.size() < static_cast<std::size_t>(o.accounts) * o.records
                  ? "time budget hit"
                  : "all",
              static_cast<double>(latencies.size()) / save_s, o.threads, failed.load());
  std::printf("%-10s  save latency p50 %.2f ms, p99 %.2f ms\n", name, percentile(latencies, 0.50),
              percentile(latencies, 0.99));
  std::printf("%-10s  one pull of %zu records: %.0f ms, %.1f MiB\n", name, pulled_tasks, pull_ms,
              pulled ? static_cast<double>(pulled->body.size()) / (1 << 20) : 0.0);
  std::fflush(stdout);

  service.process->terminate();
  service.process->wait(seconds(10));
  const bool signed_up =
      std::none_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t.empty(); }) &&
      !puller.empty();
  const bool ok =
      signed_up && failed.load() == 0 && pulled_tasks == static_cast<std::size_t>(o.pull);
  if (!ok) {
    std::printf("%-10s  FAILED: %s\n", name,
                !signed_up           ? "an account could not be registered"
                : failed.load() != 0 ? "saves failed"
                                     : "the pull did not bring every record back");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--quick") {
      o = {.accounts = 2, .records = 3, .threads = 2, .pull = 5};
      continue;
    }
    if (i + 1 == argc) break;
    int value = std::max(1, std::atoi(argv[++i]));
    if (name == "--accounts") o.accounts = value;
    if (name == "--records") o.records = value;
    if (name == "--threads") o.threads = value;
    if (name == "--pull") o.pull = value;
  }

  hm::testing::TestFolder folder;
  bool ok = run_store("sqlite", "sqlite:" + (folder.path() / "bench.db").string(), o);

  if (auto why = PostgresCluster::impossible_here()) {
    std::printf("postgresql  skipped: %s\n", why->c_str());
    return ok ? 0 : 1;
  }
  auto cluster = PostgresCluster::start(/*durable=*/true);
  if (!cluster) {
    std::printf("postgresql  skipped: %s\n", cluster.error().c_str());
    return ok ? 0 : 1;
  }
  auto conninfo = cluster.value()->create_database();
  if (!conninfo) {
    std::printf("postgresql  skipped: %s\n", conninfo.error().c_str());
    return ok ? 0 : 1;
  }
  ok = run_store("postgresql", "postgresql:" + conninfo.value(), o) && ok;
  return ok ? 0 : 1;
}

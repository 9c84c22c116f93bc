// hmsync deployed for many users (server/deploy/): nginx with TLS in front of one hmsync process,
// then of four, on one PostgreSQL that syncs every commit, in one run on this machine. For each:
//   - sign-ins per second (scrypt at the service's own cost), through the proxy;
//   - 10,000 accounts saving and pulling through the proxy at once for a while: saves/s, save
//     and pull latency, and one process killed (SIGKILL) a third into the run and started again
//     a second later; every failed request is sent again until it succeeds;
//   - every record of every account pulled at the end and compared with the last version saved
//     (lost, mixed);
//   - where the time went: CPU of nginx, hmsync, PostgreSQL and the clients; PostgreSQL
//     connections; the size of the records table and its indexes.
// Everything runs on 127.0.0.1; each phase is bounded in time. Prints figures; fails only when a
// request never went through or a record was lost or mixed.
//
//   ./build/bench/sync/hmsync_scale_bench [--accounts N] [--records N] [--clients N]
//       [--seconds N] [--proxy-workers N] [--sign-ins N] [--fill N] [--direct 1] [--durable 0]
//   ./build/bench/sync/hmsync_scale_bench --quick   (a little of everything: whether it works)
// --fill adds N records of one more account before the run (a larger table); --direct 1 also
// runs four processes without the proxy, clients spread over them, to show what the proxy costs;
// --durable 0 runs PostgreSQL without syncing commits (fsync off), to show what the disk costs.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/secrets.h"
#include "server/sql.h"
#include "server/testing/postgres_cluster.h"
#include "tests/deploy/deployment.h"
#include "tests/deploy/sync_load.h"

namespace {

using namespace std::chrono;
using hm::deploy::Deployment;
using hm::deploy::percentile;
using hm::sync::testing::PostgresCluster;
using Json = nlohmann::json;

struct Options {
  int accounts = 10'000;
  int records = 10;
  int clients = 64;
  int seconds = 30;
  int proxy_workers = 4;
  int sign_ins = 200;
  long fill = 0;
  bool direct = false;
  bool durable = true;
};

// CPU seconds (user and system) from /proc/PID/stat: the process's own and, with `children`,
// those of its children that it has waited for.
double cpu_of(pid_t pid, bool children) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  // After the name: state (3), ppid (4) … utime (14), stime (15), cutime (16), cstime (17).
  if (f.size() < 15) return 0;
  double ticks = std::stod(f[11]) + std::stod(f[12]);
  if (children) ticks += std::stod(f[13]) + std::stod(f[14]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

// A process and its children, those that ended included (nginx's workers, PostgreSQL's backends).
double cpu_of_tree(pid_t root) {
  if (root <= 0) return 0;
  double total = cpu_of(root, true);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (parent_of(pid) == root) total += cpu_of(pid, true);
  }
  return total;
}

double rusage_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU of each part of the deployment over an interval.
struct CpuSample {
  double proxy = 0, hmsync = 0, postgres = 0, clients = 0, reaped = 0;

  static CpuSample take(Deployment& deployment, pid_t postgres) {
    CpuSample s;
    s.proxy = cpu_of_tree(deployment.proxy().pid());
    for (int i = 0; i < deployment.processes(); ++i) {
      if (deployment.process_pid(i) > 0) s.hmsync += cpu_of(deployment.process_pid(i), false);
    }
    s.postgres = cpu_of_tree(postgres);
    s.clients = rusage_seconds(RUSAGE_SELF);
    // A killed hmsync process, once waited for, is counted here.
    s.reaped = rusage_seconds(RUSAGE_CHILDREN);
    return s;
  }
};

// The most client connections PostgreSQL had at once, looked at every 200 ms until stop().
class ConnectionWatch {
 public:
  explicit ConnectionWatch(const std::string& conninfo)
      : thread_([this, conninfo] { watch(conninfo); }) {}
  ~ConnectionWatch() { stop(); }
  int stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  void watch(const std::string& conninfo) {
    auto connection = hm::sync::open_postgres(conninfo);
    if (!connection) return;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      auto rows = connection.value()->run(
          "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'");
      lock.lock();
      if (rows && !rows.value().empty())
        peak_ = std::max(peak_, static_cast<int>(hm::sync::integer_cell(rows.value()[0][0])));
      changed_.wait_for(lock, milliseconds(200), [this] { return stopping_; });
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int peak_ = 0;
  std::thread thread_;
};

std::string query_one(const std::string& conninfo, const std::string& sql) {
  auto connection = hm::sync::open_postgres(conninfo);
  if (!connection) return "?";
  auto rows = connection.value()->run(sql);
  if (!rows || rows.value().empty()) return "?";
  return rows.value()[0][0].value_or("");
}

// N records of one more account, written straight into the table.
void fill_table(const std::string& conninfo, long records) {
  auto connection = hm::sync::open_postgres(conninfo);
  if (!connection) return;
  (void)connection.value()->run_script(
      "INSERT INTO accounts (phone, nickname, password_hash, create_time) "
      "VALUES ('13999999999', '', 'none', 0);"
      "INSERT INTO records (account_id, type, id, data, deleted, create_time, update_time) "
      "SELECT (SELECT id FROM accounts WHERE phone = '13999999999'), 'task', 'fill_' || i, "
      "'{\"id\":\"fill_' || i || '\",\"title\":\"整理第 ' || i || ' 份周报的数据\",\"note\":"
      "\"先看上周的数字，再补上这周的会议记录\",\"status\":\"todo\",\"priority\":2}', 0, i, i "
      "FROM generate_series(1, " +
      std::to_string(records) + ") AS i;");
}

// Sign-ins of seeded accounts through the proxy, 16 at a time.
void sign_ins(const char* name, Deployment& deployment, int count) {
  std::atomic<int> next{0}, failed{0};
  std::vector<double> latencies;
  std::mutex mutex;
  const auto start = steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < 16; ++t) {
    workers.emplace_back([&] {
      auto client = deployment.proxy_client();
      client.set_read_timeout(60, 0);
      for (int i; (i = next++) < count;) {
        const Json body = {{"phone", hm::deploy::seeded_phone(i)}, {"password", "bench-secret"}};
        const auto sent = steady_clock::now();
        auto r = client.Post("/index.php/api/hm/login", body.dump(), "application/json");
        const double ms = duration<double, std::milli>(steady_clock::now() - sent).count();
        if (!r || r->status != 200) ++failed;
        std::lock_guard lock(mutex);
        latencies.push_back(ms);
      }
    });
  }
  for (auto& w : workers) w.join();
  const double seconds = duration<double>(steady_clock::now() - start).count();
  std::sort(latencies.begin(), latencies.end());
  std::printf("%-12s %d sign-ins in %.1f s: %.0f /s, p50 %.0f ms, p99 %.0f ms, %d failed\n", name,
              count, seconds, count / seconds, percentile(latencies, 0.5),
              percentile(latencies, 0.99), failed.load());
}

struct Outcome {
  double saves_per_second = 0;
  bool ok = false;  // every save and pull went through in the end, and every record checked out
};

Outcome run_configuration(const char* name, PostgresCluster& cluster, const Options& o,
                          int processes, bool through_proxy, const std::string& hash) {
  auto conninfo = cluster.create_database();
  if (!conninfo) {
    std::printf("%-12s skipped: %s\n", name, conninfo.error().c_str());
    return {};
  }
  const std::string store = "postgresql:" + conninfo.value();
  auto seeding = steady_clock::now();
  auto tokens = hm::deploy::seed_accounts(store, o.accounts, hash);
  std::printf("%-12s %d accounts seeded in %.1f s\n", name, o.accounts,
              duration<double>(steady_clock::now() - seeding).count());
  if (o.fill > 0) fill_table(conninfo.value(), o.fill);
  std::fflush(stdout);

  Deployment deployment(hm::deploy::DeploymentOptions{.store = store,
                                                      .processes = processes,
                                                      .proxy_workers = o.proxy_workers,
                                                      .more_arguments = {}});
  if (through_proxy && o.sign_ins > 0) sign_ins(name, deployment, std::min(o.sign_ins, o.accounts));

  hm::deploy::SyncLoad load(tokens, hm::deploy::LoadPlan{.records_per_account = o.records,
                                                         .clients = o.clients,
                                                         .duration = seconds(o.seconds),
                                                         .pull_every = 10,
                                                         .kill_process = processes - 1,
                                                         .down_for = seconds(1)});
  const hm::deploy::ClientMaker client_for = [&](int client, int attempt) {
    if (through_proxy) return deployment.proxy_client();
    // Without the proxy a client moves on to the next process after a failure.
    return deployment.process_client((client + attempt) % processes);
  };
  const std::string sessions_sql =
      "SELECT sessions FROM pg_stat_database WHERE datname = current_database()";
  const long sessions_before = std::atol(query_one(conninfo.value(), sessions_sql).c_str());
  ConnectionWatch watch(conninfo.value());
  const CpuSample before = CpuSample::take(deployment, cluster.server_pid());
  const auto figures = load.run(deployment, client_for);
  const CpuSample after = CpuSample::take(deployment, cluster.server_pid());
  const int peak_connections = watch.stop();
  const long sessions =
      std::atol(query_one(conninfo.value(), sessions_sql).c_str()) - sessions_before;
  const auto check = load.check(client_for);

  const double s = figures.seconds;
  const double saves_per_second = static_cast<double>(figures.saves) / s;
  std::printf(
      "%-12s %ld saves and %ld pulls in %.1f s: %.0f saves/s with %d clients; save p50 %.2f ms, "
      "p99 %.2f ms; pull p50 %.2f ms, p99 %.2f ms\n",
      name, figures.saves, figures.pulls, s, saves_per_second, o.clients,
      percentile(figures.save_ms, 0.5), percentile(figures.save_ms, 0.99),
      percentile(figures.pull_ms, 0.5), percentile(figures.pull_ms, 0.99));
  std::printf(
      "%-12s process %d killed at %.0f s and back %.0f ms after its restart: %ld requests sent "
      "again, %ld given up, slowest save %.0f ms\n",
      name, processes - 1, s / 3, figures.restart_ms, figures.retried, figures.given_up,
      figures.save_ms.empty() ? 0.0 : figures.save_ms.back());
  std::printf("%-12s check: %ld accounts, %ld records as last saved, %ld lost, %ld mixed\n", name,
              check.accounts, check.records, check.lost, check.mixed);
  for (const auto& problem : check.problems) std::printf("%-12s   %s\n", name, problem.c_str());
  std::printf(
      "%-12s CPU cores busy: nginx %.1f, hmsync %.1f, PostgreSQL %.1f, clients %.1f (of %ld)\n",
      name, (after.proxy - before.proxy) / s,
      (after.hmsync - before.hmsync + after.reaped - before.reaped) / s,
      (after.postgres - before.postgres) / s, (after.clients - before.clients) / s,
      sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "%-12s PostgreSQL: at most %d client connections, %ld opened during the run; records table "
      "%s rows, %s MiB of rows, %s MiB of indexes\n",
      name, peak_connections, sessions,
      query_one(conninfo.value(), "SELECT count(*) FROM records").c_str(),
      query_one(conninfo.value(), "SELECT pg_table_size('records') / 1048576").c_str(),
      query_one(conninfo.value(), "SELECT pg_indexes_size('records') / 1048576").c_str());
  std::fflush(stdout);
  return {saves_per_second, figures.given_up == 0 && check.lost == 0 && check.mixed == 0 &&
                                check.accounts == o.accounts};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--quick") {
      o = {.accounts = 100,
           .records = 3,
           .clients = 4,
           .seconds = 3,
           .proxy_workers = 1,
           .sign_ins = 4};
      continue;
    }
    if (i + 1 == argc) break;
    const long value = std::max(0l, std::atol(argv[++i]));
    const int count = static_cast<int>(std::max(1l, value));
    if (name == "--accounts") o.accounts = count;
    if (name == "--records") o.records = count;
    if (name == "--clients") o.clients = count;
    if (name == "--seconds") o.seconds = count;
    if (name == "--proxy-workers") o.proxy_workers = count;
    if (name == "--sign-ins") o.sign_ins = static_cast<int>(value);
    if (name == "--fill") o.fill = value;
    if (name == "--direct") o.direct = value != 0;
    if (name == "--durable") o.durable = value != 0;
  }
  if (auto why = PostgresCluster::impossible_here()) {
    std::printf("skipped: %s\n", why->c_str());
    return 0;
  }
  if (auto why = Deployment::impossible_here()) {
    std::printf("skipped: %s\n", why->c_str());
    return 0;
  }
  auto cluster = PostgresCluster::start(o.durable);
  if (!cluster) {
    std::printf("skipped: %s\n", cluster.error().c_str());
    return 0;
  }
  // One hash at the service's own cost for every account, so sign-ins cost what they cost.
  const auto hashing = steady_clock::now();
  auto hash = hm::sync::hash_password("bench-secret", hm::sync::kDefaultScryptCost);
  if (!hash) {
    std::printf("skipped: %s\n", hash.error().c_str());
    return 0;
  }
  std::printf("one password hash at the service's scrypt cost: %.0f ms\n",
              duration<double, std::milli>(steady_clock::now() - hashing).count());
  std::printf(
      "%d accounts of %d records, %d clients, %d s per run, nginx with %d workers, PostgreSQL %s\n",
      o.accounts, o.records, o.clients, o.seconds, o.proxy_workers,
      o.durable ? "syncing every commit" : "without fsync");
  try {
    const Outcome one = run_configuration("1 process", *cluster.value(), o, 1, true, hash.value());
    const Outcome four =
        run_configuration("4 processes", *cluster.value(), o, 4, true, hash.value());
    bool ok = one.ok && four.ok;
    if (o.direct)
      ok = run_configuration("4 direct", *cluster.value(), o, 4, false, hash.value()).ok && ok;
    if (one.saves_per_second > 0)
      std::printf("4 processes save %.2f times as fast as 1\n",
                  four.saves_per_second / one.saves_per_second);
    if (!ok) std::printf("FAILED: a request never went through, or a record was lost or mixed\n");
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::printf("FAILED: %s\n", e.what());
    return 1;
  }
}

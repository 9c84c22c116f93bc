#include "server/testing/postgres_cluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "server/sql.h"

namespace hm::sync::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuperuser = "hmtest";

// The newest installed server's programs (Debian keeps them in /usr/lib/postgresql/N/bin).
std::optional<fs::path> server_bin() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
  }
  if (found.empty()) return std::nullopt;
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename().string()) <
           std::stoi(b.parent_path().filename().string());
  });
  return found.back();
}

int free_loopback_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

Finished PostgresCluster::run(const std::string& tool, std::vector<std::string> args) const {
  args.insert(args.begin(), (bin_ / tool).string());
  ChildOptions options = command(std::move(args), folder_);
  options.user = user_;
  options.extra_env = {"LC_ALL=C", "PGTZ=UTC"};
  return run_to_end(options);
}

std::optional<std::string> PostgresCluster::impossible_here() {
  if (!server_bin()) return "PostgreSQL is not installed (Debian package postgresql)";
  if (geteuid() == 0 && getpwnam("postgres") == nullptr)
    return "running as root, and there is no postgres user to run the cluster as";
  return std::nullopt;
}

Result<std::unique_ptr<PostgresCluster>> PostgresCluster::start(bool durable) {
  if (auto why = impossible_here()) return Failure{*why};
  std::unique_ptr<PostgresCluster> cluster(new PostgresCluster());
  cluster->bin_ = *server_bin();

  std::string pattern = "/tmp/hm-pg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return Failure{"cannot make a temporary folder"};
  cluster->folder_ = pattern;
  if (geteuid() == 0) {
    const passwd* user = getpwnam("postgres");
    cluster->user_ = RunAs{user->pw_uid, user->pw_gid};
    if (chown(pattern.c_str(), user->pw_uid, user->pw_gid) != 0)
      return Failure{"cannot hand the cluster folder to the postgres user"};
  }

  auto init = cluster->run("initdb", {"-D", "data", "-U", kSuperuser, "--auth=trust", "-E", "UTF8",
                                      "--no-locale", "--no-sync"});
  if (init.code != 0) return Failure{"initdb failed: " + init.out + init.err};

  // A port can be taken between the probe and the start; try a few.
  for (int attempt = 0; attempt < 5 && !cluster->running_; ++attempt) {
    cluster->port_ = free_loopback_port();
    std::string settings =
        "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(cluster->port_) +
        " -c unix_socket_directories='' -c max_connections=200";
    if (!durable) settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    auto started = cluster->run(
        "pg_ctl", {"-D", "data", "-l", "server.log", "-w", "-t", "60", "-o", settings, "start"});
    cluster->running_ = started.code == 0;
  }
  if (!cluster->running_) return Failure{"pg_ctl could not start the cluster"};
  return cluster;
}

PostgresCluster::~PostgresCluster() {
  if (running_) (void)run("pg_ctl", {"-D", "data", "-m", "immediate", "-w", "stop"});
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string PostgresCluster::conninfo(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + kSuperuser +
         " dbname=" + database + " connect_timeout=10";
}

pid_t PostgresCluster::server_pid() const {
  // The first line of postmaster.pid is the process id.
  std::ifstream file(folder_ / "data" / "postmaster.pid");
  pid_t pid = 0;
  return file >> pid ? pid : 0;
}

Result<std::string> PostgresCluster::create_database() {
  auto admin = open_postgres(conninfo("postgres"));
  if (!admin) return Failure{admin.error()};
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  if (auto r = admin.value()->run_script("CREATE DATABASE " + name + " STRATEGY = FILE_COPY"); !r)
    return Failure{r.error()};
  return conninfo(name);
}

Result<PostgresCluster*> shared_cluster() {
  static std::mutex mutex;
  static std::unique_ptr<PostgresCluster> cluster;
  static std::string failure;
  static bool tried = false;
  std::lock_guard lock(mutex);
  if (!tried) {
    tried = true;
    auto started = PostgresCluster::start();
    if (started)
      cluster = std::move(started).value();
    else
      failure = started.error();
  }
  if (!cluster) return Failure{failure};
  return cluster.get();
}

}  // namespace hm::sync::testing

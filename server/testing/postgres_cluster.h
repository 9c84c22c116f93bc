#pragma once

// Test support: a throwaway PostgreSQL cluster. initdb makes it in a temporary folder and
// pg_ctl starts it on a free loopback port (no Unix socket, fsync off); it is stopped and removed
// when the object goes. PostgreSQL refuses to run as root, so as root (as in CI) the cluster runs
// as the "postgres" system user that Debian's package creates, in a folder that user owns.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "server/testing/child_process.h"

namespace hm::sync::testing {

class PostgresCluster {
 public:
  // Why no cluster can run on this machine at all (not installed; root without a postgres
  // user), or nothing when one can.
  static std::optional<std::string> impossible_here();
  // Fails with a line that says what went wrong. Tests run without fsync; `durable` keeps
  // PostgreSQL's default of syncing every commit (for figures).
  static Result<std::unique_ptr<PostgresCluster>> start(bool durable = false);
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // A new, empty database: its libpq connection string.
  Result<std::string> create_database();
  std::string conninfo(const std::string& database) const;
  // The postmaster's process id (its backends are its children), or 0 when it is not known.
  pid_t server_pid() const;

 private:
  PostgresCluster() = default;
  Finished run(const std::string& tool, std::vector<std::string> args) const;

  std::filesystem::path bin_;
  std::filesystem::path folder_;
  std::optional<RunAs> user_;
  int port_ = 0;
  int databases_ = 0;
  bool running_ = false;
};

// One cluster for the whole test program, started on first use; failed start-ups are not retried.
Result<PostgresCluster*> shared_cluster();

}  // namespace hm::sync::testing

#pragma once

// Test and bench support: the deployment of server/deploy/ on this machine. Several hmsync
// processes, each started with the command line of hmsync@.service on a loopback port of its own,
// all on one store, behind nginx with the site of nginx-hmsync.conf (TLS with a self-signed
// certificate). Processes can be killed and started again on their port, as systemd's
// Restart=always would.

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/testing/test_folder.h"
#include "server/testing/child_process.h"
#include "tests/deploy/nginx_proxy.h"

namespace hm::deploy {

struct DeploymentOptions {
  std::string store;  // postgresql:CONNINFO, shared by every process
  int processes = 4;
  int proxy_workers = 2;
  // Added to every process's command line after the unit's own arguments.
  std::vector<std::string> more_arguments;
};

class Deployment {
 public:
  // Why a deployment cannot run here, or nothing.
  static std::optional<std::string> impossible_here();

  // Starts every process, then nginx; throws with what went wrong.
  explicit Deployment(DeploymentOptions options);
  ~Deployment();
  Deployment(const Deployment&) = delete;
  Deployment& operator=(const Deployment&) = delete;

  NginxProxy& proxy() { return *proxy_; }
  int processes() const { return static_cast<int>(processes_.size()); }
  int process_port(int index) const { return ports_.at(static_cast<std::size_t>(index)); }
  // The running process on that port, or -1 while it is down.
  pid_t process_pid(int index) const;

  // A client of the proxy over TLS that checks the proxy's certificate; connecting from `source`
  // (an address of 127.0.0.0/8) when one is given.
  httplib::Client proxy_client(const std::string& source = "") const;
  // A client of one process, bypassing the proxy.
  httplib::Client process_client(int index) const;

  // SIGKILL, as a crash would.
  void kill(int index);
  // Starts the process again on its port; throws when it does not serve within 10 s.
  void restart(int index);
  // What the processes wrote to standard error.
  std::string process_log() const;

 private:
  void start(int index);

  DeploymentOptions options_;
  hm::testing::TestFolder folder_;
  std::vector<int> ports_;
  std::vector<std::unique_ptr<hm::sync::testing::ChildProcess>> processes_;
  std::unique_ptr<NginxProxy> proxy_;
};

}  // namespace hm::deploy

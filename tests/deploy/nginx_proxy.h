#pragma once

// Test support: Debian's nginx as the TLS proxy of a deployment, run as the user that runs the
// test, with a configuration, certificate, pid and log files of its own in a temporary folder and
// on a free loopback port. The machine's own nginx set-up (/etc/nginx, its service, its logs) is
// never read or touched. The certificate is self-signed for 127.0.0.1, made with openssl.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/testing/test_folder.h"
#include "server/testing/child_process.h"

namespace hm::deploy {

class NginxProxy {
 public:
  // Why nginx cannot run here (not installed), or nothing.
  static std::optional<std::string> impossible_here();

  // Starts nginx in front of hmsync processes on `process_ports` of 127.0.0.1, with
  // `workers` worker processes; throws with what went wrong.
  NginxProxy(const std::vector<int>& process_ports, int workers);
  // Stops nginx (its master and so its workers).
  ~NginxProxy();
  NginxProxy(const NginxProxy&) = delete;
  NginxProxy& operator=(const NginxProxy&) = delete;

  int port() const { return port_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The certificate to check the proxy against.
  const std::filesystem::path& certificate() const { return certificate_; }
  // nginx's master process; its workers are its children.
  pid_t pid() const { return master_ ? master_->pid() : -1; }
  // What nginx logged (errors and warnings).
  std::string error_log() const;

 private:
  void make_certificate();
  std::string main_config(int workers) const;
  // Starts nginx on a free port; false when that port was taken meanwhile.
  bool start_on(int port, const std::vector<int>& process_ports, int workers);

  hm::testing::TestFolder folder_;
  std::filesystem::path certificate_;
  std::filesystem::path key_;
  std::unique_ptr<hm::sync::testing::ChildProcess> master_;
  int port_ = 0;
};

// A port of 127.0.0.1 that was free a moment ago.
int free_loopback_port();

}  // namespace hm::deploy

#include "tests/deploy/deployment.h"

#include <signal.h>

#include <chrono>
#include <stdexcept>

#include "tests/deploy/deploy_files.h"

namespace hm::deploy {

using hm::sync::testing::ChildOptions;
using hm::sync::testing::ChildProcess;
using hm::sync::testing::command;
using namespace std::chrono_literals;

std::optional<std::string> Deployment::impossible_here() { return NginxProxy::impossible_here(); }

Deployment::Deployment(DeploymentOptions options)
    : options_(std::move(options)), folder_("hm-deploy-") {
  processes_.resize(static_cast<std::size_t>(options_.processes));
  for (int i = 0; i < options_.processes; ++i) {
    // A free port can be taken before the process binds it; a few tries with new ones.
    for (int attempt = 0; attempt < 5 && !processes_[static_cast<std::size_t>(i)]; ++attempt) {
      ports_.resize(static_cast<std::size_t>(i) + 1);
      ports_[static_cast<std::size_t>(i)] = free_loopback_port();
      try {
        start(i);
      } catch (const std::runtime_error&) {
        if (attempt == 4) throw;
      }
    }
  }
  proxy_ = std::make_unique<NginxProxy>(ports_, options_.proxy_workers);
}

Deployment::~Deployment() {
  proxy_.reset();
  for (auto& process : processes_) {
    if (!process) continue;
    process->terminate();
    process->wait(10s);
  }
}

void Deployment::start(int index) {
  auto argv = hmsync_command(HMSYNC_BINARY, process_port(index), options_.store);
  argv.insert(argv.end(), options_.more_arguments.begin(), options_.more_arguments.end());
  ChildOptions child = command(argv, folder_.path());
  child.errors_to = folder_.path() / "hmsync.log";
  auto process = std::make_unique<ChildProcess>(child);
  if (!process->wait_for_line("HMSYNC_URL=", 10s)) {
    throw std::runtime_error("hmsync on port " + std::to_string(process_port(index)) +
                             " did not start: " + process_log());
  }
  processes_[static_cast<std::size_t>(index)] = std::move(process);
}

pid_t Deployment::process_pid(int index) const {
  const auto& process = processes_.at(static_cast<std::size_t>(index));
  return process ? process->pid() : -1;
}

httplib::Client Deployment::proxy_client(const std::string& source) const {
  httplib::Client client(proxy_->url());
  client.set_ca_cert_path(proxy_->certificate().string());
  client.enable_server_certificate_verification(true);
  if (!source.empty()) client.set_interface(source);
  return client;
}

httplib::Client Deployment::process_client(int index) const {
  return httplib::Client("127.0.0.1", process_port(index));
}

void Deployment::kill(int index) {
  auto& process = processes_.at(static_cast<std::size_t>(index));
  if (!process) return;
  ::kill(process->pid(), SIGKILL);
  process->wait(10s);
  process.reset();
}

void Deployment::restart(int index) {
  kill(index);
  start(index);
}

std::string Deployment::process_log() const {
  return hm::testing::read_file(folder_.path() / "hmsync.log");
}

}  // namespace hm::deploy

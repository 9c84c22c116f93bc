#include "tests/deploy/nginx_proxy.h"

#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/deploy/deploy_files.h"

namespace hm::deploy {

namespace fs = std::filesystem;
using hm::sync::testing::ChildOptions;
using hm::sync::testing::ChildProcess;
using hm::sync::testing::command;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kOpenssl = "/usr/bin/openssl";

bool accepts_connections(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::optional<std::string> NginxProxy::impossible_here() {
  if (!fs::exists(kNginx)) return "nginx is not installed (Debian package nginx)";
  if (!fs::exists(kOpenssl)) return "openssl is not installed (Debian package openssl)";
  return std::nullopt;
}

NginxProxy::NginxProxy(const std::vector<int>& process_ports, int workers) : folder_("hm-nginx-") {
  if (auto why = impossible_here()) throw std::runtime_error(*why);
  make_certificate();
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (start_on(free_loopback_port(), process_ports, workers)) return;
  }
  throw std::runtime_error("nginx did not start: " + error_log());
}

NginxProxy::~NginxProxy() {
  if (!master_) return;
  // SIGTERM is nginx's fast shutdown: the master stops its workers, then itself.
  master_->terminate();
  master_->wait(10s);
}

void NginxProxy::make_certificate() {
  certificate_ = folder_.path() / "proxy.crt";
  key_ = folder_.path() / "proxy.key";
  auto made = hm::sync::testing::run_to_end(command(
      {kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
       "-keyout", key_.string(), "-out", certificate_.string()}));
  if (made.code != 0) throw std::runtime_error("openssl could not make a certificate: " + made.err);
}

std::string NginxProxy::main_config(int workers) const {
  const std::string at = folder_.path().string();
  std::string config;
  // As root nginx would hand its workers to "nobody"; they run as whoever runs the test.
  if (geteuid() == 0) {
    const passwd* user = getpwuid(geteuid());
    const group* group = getgrgid(getegid());
    config += "user " + std::string(user ? user->pw_name : "root") + " " +
              std::string(group ? group->gr_name : "root") + ";\n";
  }
  config += "daemon off;\nmaster_process on;\nworker_processes " + std::to_string(workers) +
            ";\npid " + at + "/nginx.pid;\nerror_log " + at + "/error.log warn;\n" +
            "events { worker_connections 4096; }\n"
            "http {\n"
            "  access_log off;\n"
            "  client_body_temp_path " +
            at +
            "/body;\n"
            "  proxy_temp_path " +
            at +
            "/proxy;\n"
            "  fastcgi_temp_path " +
            at +
            "/fastcgi;\n"
            "  uwsgi_temp_path " +
            at +
            "/uwsgi;\n"
            "  scgi_temp_path " +
            at +
            "/scgi;\n"
            "  include " +
            at +
            "/hmsync-site.conf;\n"
            "}\n";
  return config;
}

bool NginxProxy::start_on(int port, const std::vector<int>& process_ports, int workers) {
  hm::testing::write_file(folder_.path() / "hmsync-site.conf",
                          nginx_site({port, process_ports, certificate_, key_}));
  hm::testing::write_file(folder_.path() / "nginx.conf", main_config(workers));
  ChildOptions options = command(
      {kNginx, "-p", folder_.path().string() + "/", "-c", (folder_.path() / "nginx.conf").string(),
       "-e", (folder_.path() / "error.log").string()},
      folder_.path());
  options.errors_to = folder_.path() / "error.log";
  master_ = std::make_unique<ChildProcess>(options);
  // nginx says nothing when it is ready: it is once its port takes connections.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (accepts_connections(port)) {
      port_ = port;
      return true;
    }
    master_->wait(20ms);
    if (master_->pid() < 0) break;  // it ended: most likely the port was taken meanwhile
  }
  master_.reset();
  return false;
}

std::string NginxProxy::error_log() const {
  return hm::testing::read_file(folder_.path() / "error.log");
}

}  // namespace hm::deploy

// The serve-mode request handling: the connection limits, the Host, Origin and token checks,
// the command and bridge routes, the event stream and the static files, fed one connection's
// bytes at a time over loopback. Input: raw HTTP/1.1 request bytes, sent whole before the
// client stops sending; "@TOKEN@" stands for the session token and "@PORT@" for the server's
// port. The commands answer null without running, so a run touches nothing outside the process.
// Every JSON answer must be the command envelope and must have been asked for with the token;
// no answer may carry CORS headers; a refusal closes the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/fake/fake_platform.h"
#include "shell/bridge_ops.h"
#include "shell/host_app.h"
#include "shell/serve_transport.h"

namespace {

// Starts nothing and remembers nothing, however long the run.
class NoLauncher final : public hm::ProcessLauncher {
 public:
  std::optional<hm::ProcessOutcome> run(const std::vector<std::string>&,
                                        std::chrono::milliseconds) override {
    return std::nullopt;
  }

 protected:
  bool detach(const std::vector<std::string>&, const hm::DetachedLaunch&) override { return true; }
};

struct Fixture {
  hm::fake::FakePlatform fake;
  hm::fake::FakeAutostart autostart;
  NoLauncher launcher;
  std::unique_ptr<hm::HostApp> app;
  std::unique_ptr<hm::BridgeOps> bridge;
  std::unique_ptr<hm::ServeTransport> transport;
  std::thread serving;
  int port = 0;

  Fixture() {
    const auto folder = std::filesystem::temp_directory_path() / "hm-fuzz-serve";
    fake.paths.roaming = folder;
    fake.paths.temp = folder;
    app = std::make_unique<hm::HostApp>(fake.platform);
    for (const auto& name : app->table().names()) {
      (void)app->table().set_handler(
          name, [](const hm::Args&) -> hm::Result<hm::Json> { return hm::Json(nullptr); });
    }
    app->start_runner();
    bridge = std::make_unique<hm::BridgeOps>(autostart, launcher);
    transport = std::make_unique<hm::ServeTransport>(*app, *bridge);
    auto bound = transport->bind(0);
    if (!bound) __builtin_trap();
    port = bound.value();
    serving = std::thread([this] { transport->run(); });
  }

  // At exit, before the leak check: ends the connections still open (event streams), so their
  // memory is not taken for a leak.
  void stop() {
    transport->stop();
    serving.join();
  }
};

Fixture& fixture() {
  static Fixture* made = [] {
    auto* fixture = new Fixture();
    std::atexit([] { ::fixture().stop(); });
    return fixture;
  }();
  return *made;
}

// Sends `request`, stops sending, and reads until the server closes or goes quiet for a moment
// (an event stream stays open).
std::string round_trip(int port, std::string_view request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) __builtin_trap();
  while (!request.empty()) {
    const ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent <= 0) break;
    request.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 100) > 0) {
    char buffer[16384];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

// Checks each whole answer in `answers`, up to the first that is streamed or cut off.
void check_answers(std::string_view answers, std::string_view request, const std::string& token) {
  while (!answers.empty()) {
    const auto head_end = answers.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return;
    const std::string_view head = answers.substr(0, head_end);
    if (head.find("Access-Control-Allow") != std::string_view::npos) __builtin_trap();
    if (head.rfind("HTTP/1.1 403", 0) == 0 &&
        head.find("Connection: close") == std::string_view::npos) {
      __builtin_trap();
    }
    const auto length_at = head.find("Content-Length: ");
    if (length_at == std::string_view::npos) return;  // a stream
    const std::size_t length = std::stoul(std::string(head.substr(length_at + 16)));
    if (answers.size() < head_end + 4 + length) return;
    const std::string_view body = answers.substr(head_end + 4, length);
    if (head.find("Content-Type: application/json") != std::string_view::npos) {
      if (request.find(token) == std::string_view::npos) __builtin_trap();
      const auto envelope = hm::Json::parse(body, nullptr, false);
      if (!envelope.is_object() || !envelope["ok"].is_boolean()) __builtin_trap();
      if (envelope["ok"] == true ? !envelope.contains("value") : !envelope["error"].is_string()) {
        __builtin_trap();
      }
    }
    answers.remove_prefix(head_end + 4 + length);
  }
}

void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& serve = fixture();
  std::string request(reinterpret_cast<const char*>(data), size);
  const std::string& token = serve.transport->token();
  replace_all(request, "@TOKEN@", token);
  replace_all(request, "@PORT@", std::to_string(serve.port));
  check_answers(round_trip(serve.port, request), request, token);
  return 0;
}

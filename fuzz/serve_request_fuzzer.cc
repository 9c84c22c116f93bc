// The serve-mode request handling: the Host, Origin and token checks, the command and bridge
// routes, the event stream and the static files, fed one connection's bytes at a time.
// Input: raw HTTP/1.1 request bytes; "@TOKEN@" stands for the session token, and the server's
// own address is 127.0.0.1:0 (it never listens). The commands answer null without running,
// so a run touches nothing outside the process.
// Every JSON answer must be the command envelope and must have been asked for with the token;
// no answer may carry CORS headers; a refusal closes the connection.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fake/fake_platform.h"
#include "shell/bridge_ops.h"
#include "shell/host_app.h"
#include "shell/serve_transport.h"

namespace {

// One connection's bytes in, the server's bytes out.
class BufferStream final : public httplib::Stream {
 public:
  explicit BufferStream(std::string_view input) : input_(input) {}

  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, input_.size());
    input_.copy(ptr, n);
    input_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    output_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 50000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

  bool exhausted() const { return input_.empty(); }
  std::string take_output() { return std::move(output_); }

 private:
  std::string_view input_;
  std::string output_;
};

// Opens the library's per-connection request processing to the fuzzer.
class FuzzServer final : public httplib::Server {
 public:
  bool handle(BufferStream& stream, bool last, bool& closed) {
    return process_request(stream, last, closed, nullptr);
  }
};

class NoLauncher final : public hm::ProcessLauncher {
 public:
  bool launch_detached(const std::vector<std::string>&) override { return true; }
};

struct Fixture {
  hm::fake::FakePlatform fake;
  hm::fake::FakeAutostart autostart;
  NoLauncher launcher;
  std::unique_ptr<hm::HostApp> app;
  std::unique_ptr<hm::BridgeOps> bridge;
  FuzzServer* server = nullptr;
  std::unique_ptr<hm::ServeTransport> transport;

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
    auto owned = std::make_unique<FuzzServer>();
    server = owned.get();
    transport = std::make_unique<hm::ServeTransport>(*app, *bridge, std::move(owned));
    // Event streams end after their first chunk instead of waiting for events.
    transport->stop();
  }
};

void check_answer(std::string_view answer, std::string_view request, const std::string& token) {
  const auto head_end = answer.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return;
  const std::string_view head = answer.substr(0, head_end);
  if (head.find("Access-Control-Allow") != std::string_view::npos) __builtin_trap();
  // A refusal comes before the body is read, so the connection must not carry on.
  if (head.rfind("HTTP/1.1 403", 0) == 0 &&
      head.find("Connection: close") == std::string_view::npos) {
    __builtin_trap();
  }
  if (head.find("Content-Type: application/json") == std::string_view::npos) return;
  if (request.find(token) == std::string_view::npos) __builtin_trap();
  const auto length_at = head.find("Content-Length: ");
  if (length_at == std::string_view::npos) __builtin_trap();
  const std::size_t length = std::stoul(std::string(head.substr(length_at + 16)));
  const auto envelope = hm::Json::parse(answer.substr(head_end + 4, length), nullptr, false);
  if (!envelope.is_object() || !envelope["ok"].is_boolean()) __builtin_trap();
  if (envelope["ok"] == true ? !envelope.contains("value") : !envelope["error"].is_string()) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture* fixture = new Fixture();
  std::string request(reinterpret_cast<const char*>(data), size);
  const std::string& token = fixture->transport->token();
  for (auto at = request.find("@TOKEN@"); at != std::string::npos; at = request.find("@TOKEN@")) {
    request.replace(at, 7, token);
  }
  BufferStream stream(request);
  // Up to four requests on one kept-alive connection.
  for (int i = 0; i < 4 && !stream.exhausted(); ++i) {
    bool closed = false;
    const bool handled = fixture->server->handle(stream, i == 3, closed);
    const std::string answer = stream.take_output();
    check_answer(answer, request, token);
    if (!handled || closed) break;
  }
  return 0;
}

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "httpd/bounded_http_server.h"
#include "shell/bridge_ops.h"
#include "shell/host_app.h"

namespace hm {

inline constexpr int kDefaultServePort = 17863;
// The environment variable that hands serve mode the token to keep: the restart after an update
// keeps the old token, so the open pages go on working. Read once at start and removed.
inline constexpr const char* kServeTokenVariable = "HM_SERVE_TOKEN";
// More event streams than this are refused (503), so that a client that opens streams and never
// closes them cannot take the server's threads.
inline constexpr std::size_t kMaxEventStreams = 16;

class EventStreams;

// The loopback HTTP transport: the embedded UI, POST /api/cmd/NAME, POST /api/bridge/NAME and the
// Server-Sent Events stream GET /api/events, on 127.0.0.1 only, behind a random token and the
// Host and Origin checks.
class ServeTransport {
 public:
  ServeTransport(HostApp& app, BridgeOps& bridge, ConnectionLimits limits = {});
  ~ServeTransport();
  ServeTransport(const ServeTransport&) = delete;
  ServeTransport& operator=(const ServeTransport&) = delete;

  // Uses `token` instead of the new one, when it has the form of one (64 lower-case hexadecimal
  // digits); answers whether it does. Call before run().
  bool keep_token(std::string_view token);
  // Binds 127.0.0.1:port (port 0 picks a free one). Answers the bound port.
  Result<int> bind(int port);
  // Serves until stop(); call after bind and after the app's command runner started.
  void run();
  // Ends every event stream and makes run() return. Any thread.
  void stop();

  const std::string& token() const { return token_; }
  int port() const { return port_; }
  std::string address() const;  // http://127.0.0.1:PORT/#hmt=TOKEN

 private:
  void install_routes();

  HostApp& app_;
  BridgeOps& bridge_;
  std::string token_;
  int port_ = 0;
  std::shared_ptr<EventStreams> streams_;
  std::unique_ptr<BoundedHttpServer> server_;
};

// 32 random bytes from the system's generator, as 64 hex digits.
std::string make_random_token();

}  // namespace hm

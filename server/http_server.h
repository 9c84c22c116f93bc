#pragma once

// hmsync's HTTP face: the account and sync actions (POST /index.php/api/hm/ACTION), the update
// manifest and the installer downloads, on the same bounded connection handling as the host's
// serve mode (kConnectionLimits). Every failure, also of a request that never reaches an action,
// is answered as {code, msg, data} JSON.

#include <memory>
#include <string>

#include "core/result.h"
#include "httpd/bounded_http_server.h"
#include "server/client_address.h"
#include "server/sync_service.h"
#include "server/sync_store.h"

namespace hm::sync {

inline constexpr std::size_t kMaxBody = 1u << 20;

// What one client may take of hmsync. A connection costs a thread and at most a head and a body
// in memory (some 1.1 MiB); past the cap, connections wait in the listen queue. The cap is well
// above what idle or slow clients can hold before their time limits close them.
inline constexpr ConnectionLimits kConnectionLimits{
    .max_connections = 256,
    .listen_backlog = 1024,
    .max_requests_per_connection = 100,
    .max_head_bytes = 32 * 1024,
    .max_body_bytes = kMaxBody,
    .idle_timeout = std::chrono::milliseconds(5000),
    .head_timeout = std::chrono::milliseconds(10000),
    .body_timeout = std::chrono::milliseconds(30000),
    .io_timeout = std::chrono::milliseconds(5000),
    .linger_timeout = std::chrono::milliseconds(2000),
};

class HttpServer {
 public:
  // Requests count under the connection's address, or under the client that a trusted proxy
  // names (client_address.h).
  HttpServer(SyncService& service, SyncStore& store, TrustedProxies proxies = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the address (IPv4 or IPv6) and port (0 picks a free one) and answers the port.
  // Connections wait in the socket's backlog from here on until run() serves them.
  Result<int> bind(const std::string& address, int port);
  // Serves until stop() is called from another thread.
  void run();
  void stop();

 private:
  void install_routes();
  std::string client_of(const httplib::Request& req) const;

  SyncService& service_;
  SyncStore& store_;
  const TrustedProxies proxies_;
  std::unique_ptr<BoundedHttpServer> server_;
};

}  // namespace hm::sync

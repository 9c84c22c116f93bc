#pragma once

// hmsync's HTTP face: the account and sync actions (POST /index.php/api/hm/ACTION), the update
// manifest and the installer downloads. Bodies are limited to kMaxBody; every failure, also of a
// request that never reaches an action, is answered as {code, msg, data} JSON.

#include <memory>
#include <string>

#include "core/result.h"
#include "server/sync_service.h"
#include "server/sync_store.h"

namespace httplib {
class Server;
}

namespace hm::sync {

inline constexpr std::size_t kMaxBody = 1u << 20;

class HttpServer {
 public:
  HttpServer(SyncService& service, SyncStore& store);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the address and port (0 picks a free one) and answers the port. Connections wait in the
  // socket's backlog from here on until run() serves them.
  Result<int> bind(const std::string& address, int port);
  // Serves until stop() is called from another thread.
  void run();
  void stop();

 private:
  void install_routes();

  SyncService& service_;
  SyncStore& store_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace hm::sync

#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "httpd/socket_io.h"

namespace hm {

// What one client may take of the server, whatever it sends or however slowly.
struct ConnectionLimits {
  std::size_t max_connections = 128;  // more wait in the listen queue until one ends
  int listen_backlog = 128;           // how many may wait there
  std::size_t max_requests_per_connection = 100;
  std::size_t max_head_bytes = 64 * 1024;              // request line and headers together
  std::uint64_t max_body_bytes = 64u * 1024u * 1024u;  // as the handler receives it
  std::chrono::milliseconds idle_timeout{5000};        // waiting for a request's first byte
  std::chrono::milliseconds head_timeout{10000};       // from its first byte to the end of its head
  std::chrono::milliseconds body_timeout{60000};  // from the end of the head to the end of the body
  std::chrono::milliseconds io_timeout{5000};     // one read or write without progress
  std::chrono::milliseconds linger_timeout{2000};  // reading what a refused client still sends
};

// cpp-httplib's request parser and router, with the connections handled here: each has a thread
// of its own (a long-lived response such as an event stream never holds a worker that others
// wait for), and every limit of ConnectionLimits holds before the bytes are held in memory. The
// library's own socket loop has none of this: it reads a header line of any length, any number
// of headers, a chunked or compressed body of any size, and a client that sends one byte every
// few seconds keeps its worker for ever. Both servers of the project run on it: the host's serve
// mode on the loopback interface and hmsync on whatever address it is given.
//
// Routes are added with the library's methods before run(); request bodies are read only by the
// routes added with post_with_body(). Any other request with a body answers 405 without its body
// being read, and its connection is closed. Use set_request_check(), not the library's
// pre-routing handler, which this class needs for that.
class BoundedHttpServer : public httplib::Server {
 public:
  using BodyHandler =
      std::function<void(const httplib::Request&, const std::string& body, httplib::Response&)>;
  // Fills the answer to a request this class refuses itself (a head too large or too slow, a
  // body too large, cut short or not taken), given its status and a reason in English. It may set
  // headers and the content; the connection ends after it.
  using RefusalWriter =
      std::function<void(int status, const std::string& reason, httplib::Response&)>;

  explicit BoundedHttpServer(ConnectionLimits limits = {});
  // Call stop() and wait for run() to return before the server goes.
  ~BoundedHttpServer() override;

  // Listens on `address` (a numeric IPv4 or IPv6 address, or a name that resolves to one) and
  // `port`; port 0 picks a free one. Answers the bound port. Fails when the port is taken, also
  // by another process of this program.
  Result<int> bind(const std::string& address, int port);
  // Accepts and serves connections until stop(), then waits for every connection to end.
  void run();
  // Makes run() return: ends the accept loop and shuts every open connection. Any thread.
  void stop();

  // A POST route whose body arrives in `handler` whole; a body longer than max_body_bytes (after
  // any chunked framing and content encoding are undone) answers 413 as soon as it is, and no
  // more of it is read.
  void post_with_body(const std::string& pattern, BodyHandler handler);

  // Runs for every request once its head is read, before any of its body: answering Handled
  // answers the request with `res` as the check left it.
  void set_request_check(HandlerWithResponse check);

  // Replaces the plain-text refusals. Call before run().
  void set_refusal_writer(RefusalWriter writer);

  const ConnectionLimits& limits() const { return limits_; }

 private:
  struct Connection {
    socket_t fd;
    std::thread thread;
    bool finished = false;
  };

  static bool has_body(const httplib::Request& req);
  bool takes_body(const httplib::Request& req) const;
  void serve(socket_t fd);
  void reap_finished_connections();
  void finished(socket_t fd);
  void refuse(httplib::Stream& stream, int status, const std::string& reason) const;

  const ConnectionLimits limits_;
  HandlerWithResponse request_check_;
  RefusalWriter refusal_writer_;
  std::vector<std::regex> body_routes_;
  socket_t listener_ = INVALID_SOCKET;
  sockets::Waker waker_;  // stop() wakes the accept loop's wait with it
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;  // guards connections_
  std::condition_variable connection_ended_;
  std::list<Connection> connections_;
};

}  // namespace hm

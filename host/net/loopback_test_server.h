#pragma once

// Small servers on 127.0.0.1 for the network tests.

// httplib.h brings the socket headers of the platform (Winsock on Windows, started by httplib).
#include <httplib.h>
#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hm::net::testing {

// The few socket calls that differ between Winsock and POSIX.
#ifdef _WIN32
using SocketLength = int;
inline void close_socket(socket_t socket) { ::closesocket(socket); }
inline void shut_socket(socket_t socket) { ::shutdown(socket, SD_BOTH); }
constexpr int kNoSignal = 0;
#else
using SocketLength = socklen_t;
inline void close_socket(socket_t socket) { ::close(socket); }
inline void shut_socket(socket_t socket) { ::shutdown(socket, SHUT_RDWR); }
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

// A cpp-httplib server on a free loopback port, serving from its own thread.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    // Every connection ends with its answer, so that stopping never waits for a client's idle
    // keep-alive connection (WinHTTP under Wine holds one open after its handles are closed).
    server_.set_keep_alive_max_count(1);
    // The socket listens from here on; requests wait in its backlog until the loop runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() {
    while (!server_.is_running()) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A listening socket on a free loopback port. With `reply` empty it never accepts, so a client's
// request is never answered. Otherwise it accepts connections one by one, records each request as
// raw text (head and body) and answers `reply`.
class RawServer {
 public:
  explicit RawServer(std::string reply = {}) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    SocketLength length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (!reply_.empty()) thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    shut_socket(fd_);
    close_socket(fd_);
    if (thread_.joinable()) thread_.join();
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (true) {
      socket_t client = ::accept(fd_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request = read_request(client);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      std::size_t sent = 0;
      while (sent < reply_.size()) {
        const auto n =
            ::send(client, reply_.data() + sent, static_cast<int>(reply_.size() - sent), kNoSignal);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close_socket(client);
    }
  }

  static std::string read_request(socket_t client) {
    std::string data;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || data.size() < wanted) {
      const auto n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
      auto head_end = data.find("\r\n\r\n");
      if (wanted == std::string::npos && head_end != std::string::npos) {
        std::string head = data.substr(0, head_end);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto at = head.find("\r\ncontent-length:");
        std::size_t body = at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
        wanted = head_end + 4 + body;
      }
    }
    return data;
  }

  std::string reply_;
  socket_t fd_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace hm::net::testing

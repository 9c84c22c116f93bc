#include "httpd/bounded_http_server.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string_view>
#include <system_error>
#include <vector>

#include "httpd/socket_io.h"

namespace hm {

namespace {

using SteadyClock = std::chrono::steady_clock;

int milliseconds_until(SteadyClock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Waits until `fd` reports one of `events` (or an error, which the next call then reports);
// false when the deadline passes first.
bool wait_for(socket_t fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    sockets::PollEntry entry{fd, events, 0};
    int ready = sockets::poll(&entry, 1, milliseconds_until(deadline));
    if (ready > 0) return true;
    if (ready == 0 || !sockets::try_again(sockets::last_error())) return false;
  }
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// How a request's body is delimited, read from its head the way the library's parser reads it.
struct BodyFraming {
  enum class Kind { kNone, kLength, kChunked };
  Kind kind = Kind::kNone;
  std::uint64_t length = 0;  // kLength only; UINT64_MAX when the number does not fit
};

// Nothing for a Transfer-Encoding other than "chunked" or a Content-Length that is not one
// decimal number: the parser would read such a body some other way than the limits assume.
std::optional<BodyFraming> body_framing(std::string_view head) {
  std::optional<std::string_view> transfer_encoding;
  std::optional<std::string_view> content_length;
  std::size_t at = head.find('\n') + 1;  // the request line is not a header
  while (at < head.size()) {
    std::size_t end = head.find('\n', at);
    if (end == std::string_view::npos) break;
    std::string_view line = head.substr(at, end - at);
    at = end + 1;
    if (!line.ends_with('\r')) continue;  // the parser skips lines without CR LF too
    line.remove_suffix(1);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    std::string_view value = trimmed(line.substr(colon + 1));
    if (same_ignoring_case(key, "Transfer-Encoding")) {
      if (!transfer_encoding) transfer_encoding = value;
    } else if (same_ignoring_case(key, "Content-Length")) {
      if (content_length && *content_length != value) return std::nullopt;
      content_length = value;
    }
  }
  BodyFraming framing;
  if (transfer_encoding) {
    if (!same_ignoring_case(*transfer_encoding, "chunked")) return std::nullopt;
    framing.kind = BodyFraming::Kind::kChunked;
  } else if (content_length) {
    if (content_length->empty() ||
        content_length->find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    auto [end, error] = std::from_chars(
        content_length->data(), content_length->data() + content_length->size(), framing.length);
    if (error == std::errc::result_out_of_range) framing.length = UINT64_MAX;
    framing.kind = BodyFraming::Kind::kLength;
  }
  return framing;
}

// One connection as the library's parser reads it. The head of each request is read here first,
// under the head limits; then the parser reads it again from the buffer and its body from the
// socket, never more of the body than the framing allows.
class ConnectionStream final : public httplib::Stream {
 public:
  enum class Head { kReady, kClosed, kTooLarge, kTooSlow };

  ConnectionStream(socket_t fd, const ConnectionLimits& limits) : fd_(fd), limits_(limits) {}

  // Waits up to idle_timeout for the next request's first byte, then up to head_timeout for the
  // blank line that ends its head, which must come within max_head_bytes.
  Head read_head() {
    buffer_.erase(0, start_);
    start_ = 0;
    head_left_ = 0;
    body_left_ = 0;
    first_line_end_ = std::string::npos;
    scanned_ = 0;
    const auto idle_deadline = SteadyClock::now() + limits_.idle_timeout;
    std::optional<SteadyClock::time_point> head_deadline;
    if (!buffer_.empty()) head_deadline = SteadyClock::now() + limits_.head_timeout;
    for (;;) {
      if (auto length = find_head_end()) {
        head_size_ = *length;
        return Head::kReady;
      }
      if (buffer_.size() >= limits_.max_head_bytes) return Head::kTooLarge;
      const std::size_t room =
          std::min<std::size_t>(16384, limits_.max_head_bytes - buffer_.size());
      const ssize_t got = receive(room, head_deadline.value_or(idle_deadline));
      if (got == kTimedOut) return head_deadline ? Head::kTooSlow : Head::kClosed;
      if (got <= 0) return Head::kClosed;
      if (!head_deadline) head_deadline = SteadyClock::now() + limits_.head_timeout;
    }
  }

  std::string_view head() const { return std::string_view(buffer_).substr(start_, head_size_); }

  // Lets the parser read the head it was shown and then `budget` bytes of body, all before
  // body_timeout has passed.
  void begin_body(std::uint64_t budget) {
    head_left_ = head_size_;
    body_left_ = budget;
    body_deadline_ = SteadyClock::now() + limits_.body_timeout;
  }

  // Whether the parser read the whole request, so the next one starts at the next byte.
  bool request_consumed() const { return head_left_ == 0 && body_left_ == 0; }

  bool is_readable() const override {
    return start_ < buffer_.size() ||
           wait_for(fd_, POLLIN, SteadyClock::now() + limits_.io_timeout);
  }

  // False also once the client has stopped sending: a streamed response has no reader then.
  bool is_writable() const override {
    sockets::PollEntry entry{fd_, static_cast<short>(POLLOUT | sockets::kPeerHungUp), 0};
    int ready = sockets::poll(&entry, 1, static_cast<int>(limits_.io_timeout.count()));
    return ready > 0 && (entry.revents & POLLOUT) != 0 &&
           (entry.revents & (POLLERR | POLLHUP | sockets::kPeerHungUp)) == 0;
  }

  ssize_t read(char* ptr, std::size_t size) override {
    if (size == 0) return 0;
    if (head_left_ > 0) {
      const std::size_t n = std::min(size, head_left_);
      std::memcpy(ptr, buffer_.data() + start_, n);
      start_ += n;
      head_left_ -= n;
      return static_cast<ssize_t>(n);
    }
    if (body_left_ == 0) return 0;  // the rest of the connection is not this request's
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, body_left_));
    if (start_ < buffer_.size()) {
      const std::size_t n = std::min(size, buffer_.size() - start_);
      std::memcpy(ptr, buffer_.data() + start_, n);
      start_ += n;
      body_left_ -= n;
      return static_cast<ssize_t>(n);
    }
    const auto deadline = std::min(SteadyClock::now() + limits_.io_timeout, body_deadline_);
    for (;;) {
      if (!wait_for(fd_, POLLIN, deadline)) return -1;
      const auto got = sockets::receive(fd_, ptr, size);
      if (got < 0 && sockets::try_again(sockets::last_error())) continue;
      if (got > 0) body_left_ -= static_cast<std::uint64_t>(got);
      return static_cast<ssize_t>(got);
    }
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    std::size_t sent = 0;
    while (sent < size) {
      const auto n = sockets::send(fd_, ptr + sent, size - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && sockets::try_again(sockets::last_error())) {
        if (!wait_for(fd_, POLLOUT, SteadyClock::now() + limits_.io_timeout)) return -1;
      } else {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getsockname, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  static constexpr ssize_t kTimedOut = -2;

  // Reads at most `size` more bytes into the buffer; kTimedOut when none came before `deadline`.
  ssize_t receive(std::size_t size, SteadyClock::time_point deadline) {
    for (;;) {
      if (!wait_for(fd_, POLLIN, deadline)) return kTimedOut;
      const std::size_t old_size = buffer_.size();
      buffer_.resize(old_size + size);
      const auto got = sockets::receive(fd_, buffer_.data() + old_size, size);
      buffer_.resize(old_size + static_cast<std::size_t>(std::max<long long>(got, 0)));
      if (got < 0 && sockets::try_again(sockets::last_error())) continue;
      return static_cast<ssize_t>(got);
    }
  }

  // The head ends after the first line, following the request line, that is exactly CR LF:
  // where the library's parser stops reading headers. Scans only what is new since last time.
  std::optional<std::size_t> find_head_end() {
    std::string_view bytes(buffer_);
    if (first_line_end_ == std::string::npos) {
      first_line_end_ = bytes.find('\n');
      if (first_line_end_ == std::string::npos) return std::nullopt;
      scanned_ = first_line_end_;
    }
    std::size_t blank = bytes.find("\n\r\n", scanned_);
    if (blank == std::string_view::npos) {
      scanned_ = std::max(scanned_, bytes.size() >= 2 ? bytes.size() - 2 : 0);
      return std::nullopt;
    }
    return blank + 3;
  }

#ifdef _WIN32
  using AddressLength = int;
  using AddressQuery = int(WSAAPI*)(SOCKET, sockaddr*, int*);
#else
  using AddressLength = socklen_t;
  using AddressQuery = int (*)(int, sockaddr*, socklen_t*);
#endif
  void address_of(AddressQuery query, std::string& ip, int& port) const {
    sockaddr_storage address{};
    AddressLength length = sizeof address;
    if (query(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
      if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) return;
      port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
      if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) return;
      port = ntohs(v6.sin6_port);
    } else {
      return;
    }
    ip = text;
  }

  const socket_t fd_;
  const ConnectionLimits& limits_;
  std::string buffer_;  // bytes read but not yet given to the parser start at start_
  std::size_t start_ = 0;
  std::size_t head_size_ = 0;
  std::size_t head_left_ = 0;
  std::uint64_t body_left_ = 0;
  SteadyClock::time_point body_deadline_;
  std::size_t first_line_end_ = std::string::npos;
  std::size_t scanned_ = 0;
};

const char* reason_phrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

void write_plain_refusal(int, const std::string& reason, httplib::Response& res) {
  res.set_content(reason, "text/plain; charset=utf-8");
}

// Before a connection with unread input is closed: stops sending, then reads and drops what the
// client still sends for a while, so that closing does not reset the connection before the
// client has read the answer.
void linger(socket_t fd, std::chrono::milliseconds timeout) {
  sockets::shutdown_sending(fd);
  const auto deadline = SteadyClock::now() + timeout;
  char scratch[16384];
  while (SteadyClock::now() < deadline && wait_for(fd, POLLIN, deadline)) {
    const auto got = sockets::receive(fd, scratch, sizeof scratch);
    if (got == 0) break;
    if (got < 0 && !sockets::try_again(sockets::last_error())) break;
  }
}

}  // namespace

BoundedHttpServer::BoundedHttpServer(ConnectionLimits limits)
    : limits_(limits), refusal_writer_(write_plain_refusal) {
  set_payload_max_length(limits_.max_body_bytes);
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (request_check_) {
      if (request_check_(req, res) == HandlerResponse::Handled) return HandlerResponse::Handled;
    }
    if (!has_body(req) || takes_body(req)) return HandlerResponse::Unhandled;
    res.status = 405;
    refusal_writer_(405, "this address takes no request body", res);
    return HandlerResponse::Handled;
  });
}

BoundedHttpServer::~BoundedHttpServer() {
  stop();
  if (listener_ != INVALID_SOCKET) sockets::close(listener_);
}

Result<int> BoundedHttpServer::bind(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
      error != 0) {
    return Failure{"cannot resolve " + address + " (" + std::to_string(error) + ")"};
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  std::string trouble = "no address for " + address;
  // The first of the name's addresses that can be bound.
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const socket_t fd = sockets::open_stream(at->ai_family);
    if (fd == INVALID_SOCKET) {
      trouble = sockets::error_text(sockets::last_error());
      continue;
    }
    // Lets a restart bind the port while the last run's connections wait out TIME_WAIT. Never
    // SO_REUSEPORT: that would let a second server share the port and take half the requests.
    // (Winsock's SO_REUSEADDR would let another program take the port too: Windows needs none.)
#ifndef _WIN32
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    sockaddr_storage bound{};
#ifdef _WIN32
    int length = sizeof bound;
#else
    socklen_t length = sizeof bound;
#endif
    if (::bind(fd, at->ai_addr, static_cast<decltype(length)>(at->ai_addrlen)) != 0 ||
        ::listen(fd, limits_.listen_backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      trouble = sockets::error_text(sockets::last_error());
      sockets::close(fd);
      continue;
    }
    if (listener_ != INVALID_SOCKET) sockets::close(listener_);
    listener_ = fd;
    // The library ends its streamed responses once this is no longer a socket.
    svr_sock_ = fd;
    return static_cast<int>(ntohs(bound.ss_family == AF_INET6
                                      ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                      : reinterpret_cast<const sockaddr_in&>(bound).sin_port));
  }
  return Failure{trouble};
}

void BoundedHttpServer::post_with_body(const std::string& pattern, BodyHandler handler) {
  body_routes_.emplace_back(pattern);
  Post(pattern,
       [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& read) {
         std::string body;
         bool too_long = false;
         const bool whole = read([&](const char* data, std::size_t size) {
           if (size > limits_.max_body_bytes - body.size()) {
             too_long = true;
             return false;
           }
           body.append(data, size);
           return true;
         });
         if (too_long) {
           res.status = 413;
           refusal_writer_(
               413, "request body over " + std::to_string(limits_.max_body_bytes) + " bytes", res);
         } else if (!whole) {
           res.status = 400;
           refusal_writer_(400, "request body cut short", res);
         } else {
           handler(req, body, res);
         }
       });
}

void BoundedHttpServer::set_request_check(HandlerWithResponse check) {
  request_check_ = std::move(check);
}

void BoundedHttpServer::set_refusal_writer(RefusalWriter writer) {
  refusal_writer_ = std::move(writer);
}

// Answers a request the parser never sees, and says the connection ends.
void BoundedHttpServer::refuse(httplib::Stream& stream, int status,
                               const std::string& reason) const {
  httplib::Response res;
  res.status = status;
  refusal_writer_(status, reason, res);
  std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
  for (const auto& [name, value] : res.headers) reply += name + ": " + value + "\r\n";
  reply += "X-Content-Type-Options: nosniff\r\nConnection: close\r\nContent-Length: " +
           std::to_string(res.body.size()) + "\r\n\r\n" + res.body;
  stream.write(reply.data(), reply.size());
}

bool BoundedHttpServer::has_body(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string length = req.get_header_value("Content-Length");
  return length.find_first_not_of('0') != std::string::npos;
}

bool BoundedHttpServer::takes_body(const httplib::Request& req) const {
  if (req.method != "POST") return false;
  return std::any_of(body_routes_.begin(), body_routes_.end(),
                     [&](const std::regex& route) { return std::regex_match(req.path, route); });
}

void BoundedHttpServer::run() {
  while (!stopping_) {
    {
      std::unique_lock lock(mutex_);
      reap_finished_connections();
      connection_ended_.wait(lock, [this] {
        if (stopping_) return true;
        reap_finished_connections();
        return connections_.size() < limits_.max_connections;
      });
    }
    if (stopping_) break;
    sockets::PollEntry entries[2] = {{listener_, POLLIN, 0}, {waker_.readable(), POLLIN, 0}};
    const std::size_t watched = waker_.readable() != INVALID_SOCKET ? 2 : 1;
    if (sockets::poll(entries, watched, 1000) <= 0 || (entries[0].revents & POLLIN) == 0) {
      continue;
    }
    const socket_t fd = sockets::accept_connection(listener_);
    if (fd == INVALID_SOCKET) {
      // Out of descriptors or memory: give the open connections a moment to end.
      if (!sockets::accept_failed_softly(sockets::last_error())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      continue;
    }
    // An answer goes out as its head and then its body; without this the body waits for the
    // client's delayed acknowledgement of the head (some 40 ms on every request).
    const int no_delay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
                 sizeof no_delay);
    std::lock_guard lock(mutex_);
    auto& connection = connections_.emplace_back();
    connection.fd = fd;
    connection.thread = std::thread([this, fd] { serve(fd); });
  }

  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) {
      if (!connection.finished) sockets::shutdown_both(connection.fd);
      threads.push_back(std::move(connection.thread));
    }
  }
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  std::lock_guard lock(mutex_);
  connections_.clear();
}

void BoundedHttpServer::stop() {
  if (stopping_.exchange(true)) return;
  svr_sock_ = INVALID_SOCKET;
  waker_.wake();
  std::lock_guard lock(mutex_);
  for (auto& connection : connections_) {
    if (!connection.finished) sockets::shutdown_both(connection.fd);
  }
  connection_ended_.notify_all();
}

// Must hold mutex_. Joins the threads of connections that have ended.
void BoundedHttpServer::reap_finished_connections() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->finished && it->thread.joinable()) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

// Closes the connection's socket under the lock, so that stop() never shuts a descriptor number
// that has been reused since.
void BoundedHttpServer::finished(socket_t fd) {
  std::lock_guard lock(mutex_);
  sockets::close(fd);
  for (auto& connection : connections_) {
    if (connection.fd == fd && !connection.finished) {
      connection.finished = true;
      break;
    }
  }
  connection_ended_.notify_all();
}

void BoundedHttpServer::serve(socket_t fd) {
  bool unread_input = false;
  try {
    ConnectionStream stream(fd, limits_);
    for (std::size_t served = 0; served < limits_.max_requests_per_connection && !stopping_;
         ++served) {
      const auto head = stream.read_head();
      if (head == ConnectionStream::Head::kClosed) break;
      unread_input = true;
      if (head == ConnectionStream::Head::kTooLarge) {
        refuse(stream, 431,
               "request head over " + std::to_string(limits_.max_head_bytes) + " bytes");
        break;
      }
      if (head == ConnectionStream::Head::kTooSlow) {
        refuse(stream, 408,
               "request head not complete within " + std::to_string(limits_.head_timeout.count()) +
                   " ms");
        break;
      }
      const auto framing = body_framing(stream.head());
      if (!framing) {
        refuse(stream, 400, "unreadable Content-Length or Transfer-Encoding");
        break;
      }
      if (framing->kind == BodyFraming::Kind::kLength && framing->length > limits_.max_body_bytes) {
        refuse(stream, 413,
               "request body over " + std::to_string(limits_.max_body_bytes) + " bytes");
        break;
      }
      // A chunked body's framing is not counted by the handler; twice the limit covers it.
      std::uint64_t budget = 0;
      if (framing->kind == BodyFraming::Kind::kLength) budget = framing->length;
      if (framing->kind == BodyFraming::Kind::kChunked) {
        budget = 2 * limits_.max_body_bytes + limits_.max_head_bytes;
      }
      stream.begin_body(budget);
      // After a chunked body the connection ends: where it ended is not known here.
      const bool last = served + 1 == limits_.max_requests_per_connection ||
                        framing->kind == BodyFraming::Kind::kChunked;
      bool client_closes = false;
      const bool answered = process_request(stream, last, client_closes, {});
      unread_input = !stream.request_consumed();
      if (unread_input || !answered || client_closes || last) break;
    }
  } catch (...) {
    // Nothing may escape a connection's thread; the connection just ends.
    unread_input = true;
  }
  if (unread_input) linger(fd, limits_.linger_timeout);
  finished(fd);
}

}  // namespace hm

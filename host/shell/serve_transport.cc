#include "shell/serve_transport.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include "platform/secure_random.h"
#include "shell/command_body.h"
#include "shell/embedded_assets.h"
#include "shell/page_config.h"

namespace hm {

namespace {

constexpr auto kKeepAliveInterval = std::chrono::seconds(5);
// How often a quiet event stream looks whether its client is still there, so that a stream whose
// client has gone gives its place back soon.
constexpr auto kClientCheckInterval = std::chrono::seconds(1);
constexpr std::string_view kKeepAliveComment = ": keep-alive\n\n";

}  // namespace

// Events waiting for one SSE connection. The bus pushes; the connection's provider takes them.
// A client that stops reading loses its oldest events rather than growing the queue without end.
class EventQueue {
 public:
  static constexpr std::size_t kMaxWaiting = 1024;

  void push(std::string chunk) {
    {
      std::lock_guard lock(mutex_);
      if (chunks_.size() >= kMaxWaiting) chunks_.pop_front();
      chunks_.push_back(std::move(chunk));
    }
    wake_.notify_one();
  }
  // The next event, waiting up to `timeout` for one; nothing when none came or once closed.
  std::optional<std::string> take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, timeout, [this] { return closed_ || !chunks_.empty(); });
    if (closed_ || chunks_.empty()) return std::nullopt;
    std::string chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return chunk;
  }
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> chunks_;
  bool closed_ = false;
};

// The open event streams, at most kMaxEventStreams of them.
class EventStreams {
 public:
  // A queue for a new stream, or nothing when too many are open or the server stops.
  std::shared_ptr<EventQueue> open() {
    std::lock_guard lock(mutex_);
    if (stopped_ || queues_.size() >= kMaxEventStreams) return nullptr;
    auto queue = std::make_shared<EventQueue>();
    queues_.insert(queue);
    return queue;
  }
  void close(const std::shared_ptr<EventQueue>& queue) {
    std::lock_guard lock(mutex_);
    queues_.erase(queue);
  }
  // Ends every stream at its next chunk and refuses new ones.
  void stop_all() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (const auto& queue : queues_) queue->close();
  }

 private:
  std::mutex mutex_;
  std::set<std::shared_ptr<EventQueue>> queues_;
  bool stopped_ = false;
};

namespace {

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string answer_text(const Result<Json>& result) {
  // Written by hand to keep "ok" first, as the contract shows it.
  return result.ok() ? R"({"ok":true,"value":)" + dump(result.value()) + "}"
                     : R"({"ok":false,"error":)" + dump(Json(result.error())) + "}";
}

// Compares in a time that does not depend on where the texts differ.
bool same_secret(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference = difference | static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

// Refused before the body is read, so the connection closes: the unread body would otherwise
// be taken for the start of the next request on a kept-alive connection.
void refuse(httplib::Response& res, int status, const char* why) {
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content(why, "text/plain; charset=utf-8");
}

void forbid(httplib::Response& res, const char* why) { refuse(res, 403, why); }

}  // namespace

std::string make_random_token() {
  unsigned char bytes[32];
  if (!secure_random_bytes(bytes, sizeof bytes)) throw std::runtime_error("no random bytes");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(sizeof bytes * 2);
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

ServeTransport::ServeTransport(HostApp& app, BridgeOps& bridge, ConnectionLimits limits)
    : app_(app),
      bridge_(bridge),
      token_(make_random_token()),
      streams_(std::make_shared<EventStreams>()),
      server_(std::make_unique<BoundedHttpServer>(limits)) {
  install_routes();
}

ServeTransport::~ServeTransport() { stop(); }

bool ServeTransport::keep_token(std::string_view token) {
  const bool well_formed =
      token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (well_formed) token_ = std::string(token);
  return well_formed;
}

Result<int> ServeTransport::bind(int port) {
  auto bound = server_->bind("127.0.0.1", port);
  if (!bound) {
    return Failure{"无法在 127.0.0.1:" + std::to_string(port) +
                   " 上监听（端口被占用？可用 --port N 换一个端口）"};
  }
  port_ = bound.value();
  return port_;
}

void ServeTransport::run() { server_->run(); }

void ServeTransport::stop() {
  streams_->stop_all();
  server_->stop();
}

std::string ServeTransport::address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/#hmt=" + token_;
}

void ServeTransport::install_routes() {
  auto& server = *server_;

  // Every request passes here before its body is read: the Host and Origin checks against DNS
  // rebinding and other pages, then the token for everything under /api/.
  server.set_request_check([this](const httplib::Request& req, httplib::Response& res) {
    // Of two, the library would take the first and a proxy or browser perhaps the other.
    if (req.get_header_value_count("Host") > 1 || req.get_header_value_count("Origin") > 1) {
      refuse(res, 400, "more than one Host or Origin header");
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string port = std::to_string(port_);
    const std::string host = req.get_header_value("Host");
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
      forbid(res, "forbidden host");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port) {
        forbid(res, "forbidden origin");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (req.path.rfind("/api/", 0) == 0) {
      std::string given = req.get_header_value("X-HM-Token");
      if (given.empty() && req.path == "/api/events") given = req.get_param_value("hmt");
      if (!same_secret(given, token_)) {
        forbid(res, "missing or wrong token");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Both POST routes take a JSON object body (empty means {}) and answer the envelope.
  using Call = std::function<Result<Json>(const std::string& name, Json args)>;
  auto answer_post = [](Call call) {
    return [call = std::move(call)](const httplib::Request& req, const std::string& body,
                                    httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      auto args = read_command_body(body);
      auto result = args ? call(req.matches[1].str(), std::move(args).value())
                         : Result<Json>(Failure{args.error()});
      res.set_content(answer_text(result), "application/json; charset=utf-8");
    };
  };
  server.post_with_body(R"(/api/cmd/([^/]+))",
                        answer_post([this](const std::string& name, Json args) {
                          return app_.runner().call(name, std::move(args));
                        }));
  server.post_with_body(
      R"(/api/bridge/([^/]+))",
      answer_post([this](const std::string& name, Json args) { return bridge_.call(name, args); }));

  server.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    auto queue = streams_->open();
    if (!queue) {
      res.status = 503;
      res.set_content("too many open event streams (at most " + std::to_string(kMaxEventStreams) +
                          "): close a window or tab of the program, then reload",
                      "text/plain; charset=utf-8");
      return;
    }
    auto id = app_.events().subscribe([queue](const std::string& name, const Json& payload) {
      queue->push("event: " + name + "\ndata: " + dump(payload) + "\n\n");
    });
    queue->push(": connected\n\n");
    res.set_chunked_content_provider(
        "text/event-stream",
        [queue](std::size_t, httplib::DataSink& sink) {
          for (std::chrono::milliseconds quiet{0}; !queue->closed();
               quiet += kClientCheckInterval) {
            if (quiet >= kKeepAliveInterval) {
              return sink.write(kKeepAliveComment.data(), kKeepAliveComment.size());
            }
            if (auto chunk = queue->take(kClientCheckInterval)) {
              return sink.write(chunk->data(), chunk->size());
            }
            if (!sink.is_writable()) return false;
          }
          return false;
        },
        // Runs when the response goes, whether or not the stream was ever written.
        [this, id, queue, streams = streams_](bool) {
          app_.events().unsubscribe(id);
          streams->close(queue);
        });
  });

  server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    auto asset = find_asset(req.path);
    if (!asset) {
      res.status = 404;
      res.set_content("not found", "text/plain; charset=utf-8");
      return;
    }
    std::string_view path = asset->path;
    const std::string_view mime = mime_type_for(path);
    if (is_config_page(req.path)) {
      // Carries the addresses, which may change with config.json from one start to the next.
      res.set_header("Cache-Control", "no-store");
      res.set_content(page_with_config(
                          std::string_view(reinterpret_cast<const char*>(asset->data), asset->size),
                          app_.config()),
                      std::string(mime));
      return;
    }
    bool html = path.size() >= 5 && path.substr(path.size() - 5) == ".html";
    res.set_header("Cache-Control", html ? "no-cache" : "public, max-age=3600");
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size,
                    std::string(mime).c_str());
  });
}

}  // namespace hm

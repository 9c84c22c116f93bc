#include "server/http_server.h"

#include <httplib.h>

#include <iostream>

#include "server/releases.h"

namespace hm::sync {

namespace {

constexpr int kWorkers = 32;

void send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

// The account actions are called with a header token, never with cookies, so any page may call
// them: that is how the program reaches the service when it runs in a plain browser.
void allow_any_origin(httplib::Response& res) {
  res.set_header("Access-Control-Allow-Origin", "*");
}

std::string message_for_status(int status) {
  switch (status) {
    case 413:
      return "请求太大（最多 1 MiB）";
    case 404:
      return "没有这个地址";
    case 405:
      return "不支持这个请求方法";
    default:
      return "请求无法处理（HTTP " + std::to_string(status) + "）";
  }
}

}  // namespace

HttpServer::HttpServer(SyncService& service, SyncStore& store)
    : service_(service), store_(store), server_(std::make_unique<httplib::Server>()) {
  // The library's hook wants a raw owning pointer, which it deletes itself.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_->set_payload_max_length(kMaxBody);
  server_->set_keep_alive_max_count(1000);
  // Address reuse only: the library's default also shares the port (SO_REUSEPORT), so a second
  // server on a taken port would start silently instead of saying the port is in use. No Nagle
  // delay: a reply's head and body are written apart and would otherwise wait for an ACK.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
  });
  server_->set_tcp_nodelay(true);
  install_routes();
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::install_routes() {
  // The body is read here, piece by piece, so the limit holds however it arrives: the library
  // checks a Content-Length against it but reads a chunked body whole.
  server_->Post(
      R"(/index.php/api/hm/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& read) {
        allow_any_origin(res);
        std::string body;
        bool too_large = false;
        // An oversized body is read to its end but not kept, so the connection stays in step and
        // none of its bytes are taken for a next request.
        const bool whole = read([&](const char* data, std::size_t size) {
          if (too_large || body.size() + size > kMaxBody) {
            too_large = true;
            body.clear();
            return true;
          }
          body.append(data, size);
          return true;
        });
        if (too_large || res.status == 413) return send(res, failure(413, message_for_status(413)));
        if (!whole) return send(res, failure(400, message_for_status(400)));
        send(res, service_.call(req.matches[1].str(), body, req.get_header_value("X-Token")));
      });
  server_->Options(R"(/index.php/api/hm/([^/]+))",
                   [](const httplib::Request&, httplib::Response& res) {
                     allow_any_origin(res);
                     res.set_header("Access-Control-Allow-Methods", "POST");
                     res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Token");
                     res.set_header("Access-Control-Max-Age", "600");
                     res.status = 204;
                   });

  server_->Get("/index.php/admin/license.api/ver", [this](const httplib::Request& req,
                                                          httplib::Response& res) {
    std::string platform = req.has_param("platform") ? req.get_param_value("platform") : "windows";
    std::string channel = req.has_param("channel") ? req.get_param_value("channel") : "paid";
    send(res, manifest_reply(store_, platform, channel));
  });

  server_->Get(R"(/installers/(\d{1,18})/([^/]+))", [this](const httplib::Request& req,
                                                           httplib::Response& res) {
    auto found = store_.release(std::stoll(req.matches[1].str()));
    if (!found) return send(res, failure(503, kStoreTrouble));
    if (!found.value() || found.value()->file_name != req.matches[2].str())
      return send(res, failure(404, "没有这个安装包"));
    const Release release = *found.value();
    // The provider is called for consecutive ranges; it keeps the current piece between calls.
    auto piece = std::make_shared<std::pair<std::int64_t, std::string>>(-1, std::string());
    res.set_header("Content-Disposition", "attachment; filename=\"" + release.file_name + "\"");
    res.set_content_provider(
        static_cast<std::size_t>(release.size), "application/octet-stream",
        [this, release, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          const auto index = static_cast<std::int64_t>(offset / kInstallerChunk);
          if (piece->first != index) {
            auto bytes = store_.installer_piece(release.id, index);
            if (!bytes || !bytes.value()) return false;
            *piece = {index, std::move(*bytes.value())};
          }
          const std::size_t within = offset % kInstallerChunk;
          if (within >= piece->second.size()) return false;
          const std::size_t n = std::min(length, piece->second.size() - within);
          return sink.write(piece->second.data() + within, n);
        });
  });

  // Requests that reach no handler (unknown path, oversized or unreadable body) still get the
  // protocol's JSON failure with a message.
  server_->set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        allow_any_origin(res);
        send(res, failure(res.status, message_for_status(res.status)));
        return httplib::Server::HandlerResponse::Handled;
      }));
  server_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
          std::cerr << "hmsync: request failed: " << e.what() << std::endl;
        } catch (...) {
          std::cerr << "hmsync: request failed" << std::endl;
        }
        send(res, failure(500, "服务出错了，请稍后再试"));
      });
}

Result<int> HttpServer::bind(const std::string& address, int port) {
  int bound = port == 0 ? server_->bind_to_any_port(address)
                        : (server_->bind_to_port(address, port) ? port : -1);
  if (bound <= 0) {
    return Failure{"无法在 " + address + ":" + std::to_string(port) +
                   " 上监听（地址不对或端口被占用？可用 --port N 换一个端口）"};
  }
  return bound;
}

void HttpServer::run() { server_->listen_after_bind(); }

void HttpServer::stop() {
  if (server_) server_->stop();
}

}  // namespace hm::sync

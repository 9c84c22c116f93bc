#include "server/http_server.h"

#include <iostream>

#include "server/releases.h"

namespace hm::sync {

namespace {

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
    case 431:
      return "请求头太大（最多 32 KiB）";
    case 408:
      return "请求发得太慢，连接已断开";
    case 404:
      return "没有这个地址";
    case 405:
      return "不支持这个请求方法";
    default:
      return "请求无法处理（HTTP " + std::to_string(status) + "）";
  }
}

}  // namespace

std::string HttpServer::client_of(const httplib::Request& req) const {
  if (proxies_.empty()) return req.remote_addr;
  std::vector<std::string> forwarded_for;
  const std::size_t count = req.get_header_value_count("X-Forwarded-For");
  for (std::size_t i = 0; i < count; ++i)
    forwarded_for.push_back(req.get_header_value("X-Forwarded-For", i));
  return proxies_.client_of(req.remote_addr, forwarded_for);
}

HttpServer::HttpServer(SyncService& service, SyncStore& store, TrustedProxies proxies)
    : service_(service),
      store_(store),
      proxies_(std::move(proxies)),
      server_(std::make_unique<BoundedHttpServer>(kConnectionLimits)) {
  server_->set_refusal_writer([](int status, const std::string&, httplib::Response& res) {
    allow_any_origin(res);
    send(res, failure(status, message_for_status(status)));
  });
  install_routes();
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::install_routes() {
  // The connection handling reads the body, however it is framed, and refuses it past kMaxBody.
  server_->post_with_body(
      R"(/index.php/api/hm/([^/]+))",
      [this](const httplib::Request& req, const std::string& body, httplib::Response& res) {
        allow_any_origin(res);
        send(res, service_.call(req.matches[1].str(), body, req.get_header_value("X-Token"),
                                client_of(req)));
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
  auto bound = server_->bind(address, port);
  if (!bound) {
    return Failure{"无法在 " + address + ":" + std::to_string(port) +
                   " 上监听（地址不对或端口被占用？可用 --port N 换一个端口）"};
  }
  return bound;
}

void HttpServer::run() { server_->run(); }

void HttpServer::stop() {
  if (server_) server_->stop();
}

}  // namespace hm::sync

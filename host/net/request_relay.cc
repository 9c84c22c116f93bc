#include "net/request_relay.h"

#include "core/json_reader.h"
#include "net/http_client.h"

namespace hm::net {

namespace {

// GET only for exactly "GET" in any letter case; every other method is sent as POST.
bool is_get(const std::optional<std::string>& method) {
  if (!method || method->size() != 3) return false;
  const char* expected = "GET";
  for (std::size_t i = 0; i < 3; ++i) {
    char c = (*method)[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != expected[i]) return false;
  }
  return true;
}

}  // namespace

Result<nlohmann::ordered_json> relay_request(const RelayRequest& request,
                                             std::chrono::milliseconds time_limit) {
  HttpRequest http;
  http.method = is_get(request.method) ? HttpMethod::kGet : HttpMethod::kPost;
  http.url = request.url;
  http.time_limit = time_limit;
  if (request.token && !request.token->empty())
    http.headers.emplace_back("X-Token", *request.token);
  if (request.body) {
    http.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    http.body = request.body;
  }
  auto response = perform(http);
  if (!response) return Failure{"网络连接失败：" + response.error()};
  // A body that is not JSON (or nested too deep to read) reaches the page as null.
  auto body = read_json(response.value().body);
  return Json{{"status", response.value().status},
              {"body", body ? std::move(body).value() : Json(nullptr)}};
}

}  // namespace hm::net

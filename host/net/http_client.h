#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace hm::net {

// Size of the blocks a streamed body is handed over in.
inline constexpr std::size_t kBodyBlockSize = 65536;

enum class HttpMethod { kGet, kPost };

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent as the body when present, also with GET.
  std::optional<std::string> body;
  // Limit for the whole exchange, reading the body included.
  std::chrono::milliseconds time_limit{10000};
};

// Status line and the headers of the final reply (after redirects).
struct HttpHead {
  long status = 0;
  // The raw "Content-Length" value, empty when the reply has none.
  std::string content_length;
};

// Receives a streamed reply. Returning false from either call stops the transfer; the sink keeps
// its own reason, the transfer then fails with a transport text.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once, before the first block (also when the body is empty).
  virtual bool on_head(const HttpHead& head) = 0;
  // Called with blocks of kBodyBlockSize bytes; only the last block may be shorter.
  virtual bool on_block(std::string_view block) = 0;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Performs one request (libcurl on Linux, WinHTTP on Windows: http_client_*.cc, chosen in CMake):
// http and https only, for redirects too (at most 10 of them); any other address
// fails as a transport failure. Certificates are verified. A failure carries the transport's
// error text. Safe to call from several threads at once (each call has its own handle).
Result<HttpHead> perform_streamed(const HttpRequest& request, BodySink& sink);

// Collects the whole body in memory. For small replies only.
Result<HttpResponse> perform(const HttpRequest& request);

}  // namespace hm::net

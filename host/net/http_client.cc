#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace hm::net {

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl's global set-up, once per process before the first handle.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The state one transfer's callbacks share.
struct Transfer {
  CURL* handle = nullptr;
  BodySink* sink = nullptr;
  HttpHead head;
  bool head_sent = false;
  std::string block;

  bool send_head() {
    head_sent = true;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    return sink->on_head(head);
  }
  bool flush_block() {
    if (block.empty()) return true;
    bool go_on = sink->on_block(block);
    block.clear();
    return go_on;
  }
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each reply of a redirect chain (and an interim 100) starts again with its status line.
  if (starts_with_ignoring_case(line, "http/")) {
    transfer.head.content_length.clear();
  } else if (starts_with_ignoring_case(line, "content-length:")) {
    transfer.head.content_length = std::string(trim(line.substr(15)));
  }
  return size * count;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view chunk(data, size * count);
  if (!transfer.head_sent && !transfer.send_head()) return CURL_WRITEFUNC_ERROR;
  while (!chunk.empty()) {
    std::size_t room = kBodyBlockSize - transfer.block.size();
    std::size_t take = std::min(room, chunk.size());
    transfer.block.append(chunk.substr(0, take));
    chunk.remove_prefix(take);
    if (transfer.block.size() == kBodyBlockSize && !transfer.flush_block()) {
      return CURL_WRITEFUNC_ERROR;
    }
  }
  return size * count;
}

// Collects a whole body for perform().
class StringSink final : public BodySink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool on_head(const HttpHead&) override { return true; }
  bool on_block(std::string_view block) override {
    out_.append(block);
    return true;
  }

 private:
  std::string& out_;
};

}  // namespace

Result<HttpHead> perform_streamed(const HttpRequest& request, BodySink& sink) {
  // Refused before libcurl sees it, so that no scheme guessing applies to an address without one.
  if (!starts_with_ignoring_case(request.url, "http://") &&
      !starts_with_ignoring_case(request.url, "https://")) {
    return Failure{curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)};
  }
  ensure_curl_initialised();
  EasyHandle easy(curl_easy_init());
  if (!easy) return Failure{curl_easy_strerror(CURLE_FAILED_INIT)};
  CURL* h = easy.get();

  Transfer transfer;
  transfer.handle = h;
  transfer.sink = &sink;
  transfer.block.reserve(kBodyBlockSize);
  char error_text[CURL_ERROR_SIZE] = {};

  HeaderList headers;
  auto add_header = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown != nullptr) {
      (void)headers.release();
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
  // No "Expect: 100-continue" round trip for larger bodies.
  add_header("Expect:");

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kBodyBlockSize));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  if (request.method == HttpMethod::kPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
  }
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    if (request.method == HttpMethod::kGet) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
  } else if (request.method == HttpMethod::kPost) {
    // A POST without a body: no body, and none of libcurl's default form content type.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    add_header("Content-Type:");
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    return Failure{error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(code)};
  }
  if (!transfer.head_sent && !transfer.send_head()) return Failure{"transfer stopped"};
  if (!transfer.flush_block()) return Failure{"transfer stopped"};
  return transfer.head;
}

Result<HttpResponse> perform(const HttpRequest& request) {
  HttpResponse response;
  StringSink sink(response.body);
  auto head = perform_streamed(request, sink);
  if (!head) return Failure{head.error()};
  response.status = head.value().status;
  return response;
}

}  // namespace hm::net

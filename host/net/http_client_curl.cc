#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "net/http_client.h"
#include "net/http_transfer.h"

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

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The state one transfer's callbacks share.
struct Transfer {
  Transfer(CURL* handle, BodySink& sink) : handle(handle), sink(sink), blocks(sink) {}

  CURL* handle;
  BodySink& sink;
  BlockCutter blocks;
  HttpHead head;
  bool head_sent = false;

  bool send_head() {
    head_sent = true;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    return sink.on_head(head);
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
  if (!transfer.blocks.add(chunk)) return CURL_WRITEFUNC_ERROR;
  return size * count;
}

}  // namespace

Result<HttpHead> perform_streamed(const HttpRequest& request, BodySink& sink) {
  // Refused before libcurl sees it, so that no scheme guessing applies to an address without one.
  if (!is_web_address(request.url)) return Failure{curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)};
  ensure_curl_initialised();
  EasyHandle easy(curl_easy_init());
  if (!easy) return Failure{curl_easy_strerror(CURLE_FAILED_INIT)};
  CURL* h = easy.get();

  Transfer transfer(h, sink);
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
  if (!transfer.blocks.finish()) return Failure{"transfer stopped"};
  return transfer.head;
}

}  // namespace hm::net

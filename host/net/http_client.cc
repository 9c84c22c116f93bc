#include "net/http_client.h"

#include <algorithm>
#include <cctype>

#include "net/http_transfer.h"

namespace hm::net {

namespace {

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

bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower_prefix[i]) return false;
  }
  return true;
}

bool is_web_address(std::string_view url) {
  return starts_with_ignoring_case(url, "http://") || starts_with_ignoring_case(url, "https://");
}

std::string scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(url.substr(0, colon));
  const bool letter_first = std::isalpha(static_cast<unsigned char>(scheme.front())) != 0;
  for (char& c : scheme) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    c = static_cast<char>(std::tolower(u));
  }
  return letter_first ? scheme : std::string();
}

std::string resolve_redirect(std::string_view url, std::string_view location) {
  location = location.substr(0, location.find('#'));
  if (!scheme_of(location).empty()) return std::string(location);
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(location);
  if (location.starts_with("//"))
    return std::string(url.substr(0, scheme_end + 1)) + std::string(location);
  const auto path_start = url.find_first_of("/?#", scheme_end + 3);
  const std::string_view origin = url.substr(0, path_start);
  if (location.starts_with("/")) return std::string(origin) + std::string(location);
  std::string_view path =
      path_start == std::string_view::npos ? std::string_view("/") : url.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path.front() != '/') path = "/";
  if (location.starts_with("?"))
    return std::string(origin) + std::string(path) + std::string(location);
  return std::string(origin) + std::string(path.substr(0, path.rfind('/') + 1)) +
         std::string(location);
}

bool BlockCutter::add(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t take = std::min(kBodyBlockSize - block_.size(), piece.size());
    block_.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (block_.size() == kBodyBlockSize && !finish()) return false;
  }
  return true;
}

bool BlockCutter::finish() {
  if (block_.empty()) return true;
  const bool go_on = sink_.on_block(block_);
  block_.clear();
  return go_on;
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

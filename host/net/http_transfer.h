#pragma once

#include <string>
#include <string_view>

#include "net/http_client.h"

// What the HTTP back ends (http_client_curl.cc, http_client_winhttp.cc) share.
namespace hm::net {

// True when `text` starts with `lower_prefix` (given in lower case), ignoring ASCII case.
bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix);

// True for an "http://" or "https://" address in any letter case: the only ones sent.
bool is_web_address(std::string_view url);

// The address a redirect's "Location" leads to from `url`: an absolute address as it stands, a
// scheme-relative one ("//host/…") with the scheme of `url`, a path ("/…") or a query ("?…") on
// the origin of `url`, anything else beside the last "/" of its path. A fragment is dropped.
std::string resolve_redirect(std::string_view url, std::string_view location);

// The scheme of an address in lower case ("file" for "FILE:///x"); empty when it names none.
std::string scheme_of(std::string_view url);

// Cuts a body that arrives in pieces of any size into the blocks a BodySink takes: full blocks of
// kBodyBlockSize bytes as they fill, the rest at finish().
class BlockCutter {
 public:
  explicit BlockCutter(BodySink& sink) : sink_(sink) { block_.reserve(kBodyBlockSize); }
  // False when the sink asked to stop.
  bool add(std::string_view piece);
  bool finish();

 private:
  BodySink& sink_;
  std::string block_;
};

}  // namespace hm::net
